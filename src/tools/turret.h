#pragma once
// A turret: a tripod with a turning head on which the player mounts one of his firearms. Set down
// on the street it turns the gun towards the first zombie in its firing area and fires on its
// own, at the gun's own rate, damage and spread. Firing heats it; past its limit it points the
// barrel down and rests (for as many seconds as the gun's damage), smoking more the hotter it is.
// In the campaign only one turret works at a time: a second one made while one stands stays inert.
//
// A turret chosen from the item bar opens its weapon panel first (time stands still meanwhile):
// one row per owned gun that fits a turret, by mouse, touch, keys or pad, and a cancel.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class AudioClip;
class AudioSource;
class Collider;
class ParticleSystem;
class SortingGroup;
namespace ui {
class Button;
}
}  // namespace engine

namespace deadlanes {

class Item;
class Tool;
class Weapon;
class Zombie;

class Turret : public engine::Component {
    DL_COMPONENT(Turret)
  public:
    engine::Ref<Tool> tool;
    engine::Ref<Weapon> weapon;                 // the mounted gun; none until one is chosen
    engine::Ref<engine::GameObject> joint;      // the turning head; its rotation is the aim
    engine::Ref<engine::GameObject> ammoBox;    // the mount point the gun hangs under
    engine::Ref<engine::Collider> fireTrigger;  // the firing area, off until it stands and rested
    float overheat = 0;                         // 0 cold, above 1 overheated
    engine::Ref<engine::ParticleSystem> overheatPs;    // smoke by heat
    engine::Ref<engine::GameObject> itemListCanvas;    // the weapon panel
    engine::Ref<engine::GameObject> itemListView;      // its list of rows
    engine::Ref<engine::GameObject> itemViewTemplate;  // one row, with a child text "Title"
    float restUntil = 0;                               // game time the rest ends
    std::vector<engine::Ref<Zombie>> targets;          // zombies in the area, in order of entry
    std::string scene;                                 // the scene the list was built in
    bool isPlayground = false;
    int maxTurret = 1;  // turrets working at once in the campaign
    bool isActive = true;
    // The look and sound of it: the panel's cancel, the hiss of the rest, and the drawing order
    // by lane.
    engine::Ref<engine::ui::Button> cancelButton;
    engine::Ref<engine::AudioSource> audioSource;
    const engine::AudioClip* restAudio = nullptr;
    engine::Ref<engine::SortingGroup> sorting;

    static constexpr float kHeatPerShot = 0.002f;  // per firing step
    static constexpr float kCooling = 0.001f;      // per step, firing or not
    static constexpr float kRestAngle = -45;       // barrel down

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<Turret>& m);
    void OnCreated() override;
    void OnStarted() override;
    void OnFixedUpdate() override;
    void OnUpdate() override;
    void OnDestroyed() override;

    // Mounts a weapon copy: its magazine well onto the mount point, half volume, the panel
    // closed and time running again, its name kept for the stage entry.
    void AddWeapon(Weapon* weapon);
    // Opens the weapon panel with a row per gun the player may mount here.
    void ShowWeaponList();
    // Puts the gun's spent cases on the physics layer of the lane the turret stands on.
    void SetWeaponLayer();
    // Turns the head towards the first target's chest, with the gun's spread.
    void FaceTarget();

    // The catalogue names the panel offers, in catalogue order (see ShowWeaponList).
    std::vector<std::string> OfferedWeapons();
    // The panel's rows (buttons) in order, and the row the keys and the pad point at.
    std::vector<engine::GameObject*> Rows() const;
    bool PanelOpen() const;
    int selectedRow = 0;
    // Chooses the row: a copy of its gun is made and mounted.
    void ChooseRow(int index);
    // The same for a press of the row, the keys or the pad: done on the next frame, so that the
    // press that chose the gun is not also taken by the street (as a click that sets the ghost
    // down where it stands, or Return that confirms it) once time runs again.
    void ChooseRowByInput(int index);
    // The shell layer for a turret standing at height y (the lanes' ground objects, their count
    // and the shell's own layer step), 31 when no lane lies at or below it.
    static int ShellLayerFor(float y, int colliderLayer);

    // Zombies entering and leaving the firing area (reported by its own object).
    void TargetEnter(engine::Collider* other);
    void TargetExit(engine::Collider* other);

  private:
    void Highlight();
    int chosenRow_ = -1;
    long chosenAt_ = 0;  // the frame of the press
};

// On the firing area's own object: passes what enters and leaves it to the turret above.
class TurretSight : public engine::Component {
    DL_COMPONENT(TurretSight)
  public:
    engine::Ref<Turret> turret;
    void Fields(engine::FieldVisitor& v) override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
};

}  // namespace deadlanes

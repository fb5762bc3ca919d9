// Transforms in a tree: world matrices follow every change of an object or a parent, and the
// stamp a reader remembers changes whenever the transform has changed since it looked.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/world.h"

using namespace engine;

namespace {

Mat2D Expected(const GameObject* o) {
    Mat2D local = Mat2D::TRS(o->localPosition().xy(), o->localRotation(), o->localScale().xy());
    return o->parent() ? Expected(o->parent()) * local : local;
}

void ExpectMatrix(const GameObject* o, const char* when) {
    Mat2D want = Expected(o), got = o->worldMatrix();
    for (auto [a, b] : {std::pair{want.a, got.a},
                        {want.b, got.b},
                        {want.c, got.c},
                        {want.d, got.d},
                        {want.tx, got.tx},
                        {want.ty, got.ty}})
        EXPECT_FLOAT_EQ(a, b) << o->name() << " after " << when;
}

}  // namespace

TEST(Transform, StampsChangeForEveryReaderAndMatricesFollowEveryChange) {
    World world;
    GameObject* root = world.CreateObject("Root");
    GameObject* limb = world.CreateObject("Limb", root);
    GameObject* hand = world.CreateObject("Hand", limb);
    GameObject* loose = world.CreateObject("Loose");
    hand->SetLocalPosition(Vec3(1, 0, 0));
    limb->SetLocalRotation(30);
    ExpectMatrix(hand, "set-up");

    // Two changes in a row, the second after a reader looked at a stamp while the tree was still
    // dirty from the first: the stamp it saw is left behind, and every matrix is the one the
    // local values make.
    using Apply =
        void (*)(GameObject * root, GameObject * limb, GameObject * hand, GameObject * loose);
    struct Case {
        const char* what;
        Apply first;
        GameObject* reader;
        Apply second;
    };
    const Apply moveRoot = [](GameObject* r, GameObject*, GameObject*, GameObject*) {
        r->SetLocalPosition(r->localPosition() + Vec3(1, 0.5f, 0));
    };
    const Apply turnLimb = [](GameObject*, GameObject* l, GameObject*, GameObject*) {
        l->SetLocalRotation(l->localRotation() + 45);
    };
    const Apply mirrorRoot = [](GameObject* r, GameObject*, GameObject*, GameObject*) {
        r->SetLocalScale(Vec3(-r->localScale().x, 1, 1));
    };
    const Apply slideHand = [](GameObject*, GameObject*, GameObject* h, GameObject*) {
        h->SetLocalPosition(h->localPosition() + Vec3(0.25f, 0.5f, 0));
    };
    const Apply adoptLoose = [](GameObject* r, GameObject*, GameObject*, GameObject* x) {
        x->SetParent(x->parent() ? nullptr : r, false);
    };
    const Case cases[] = {
        {"root moved twice", moveRoot, hand, moveRoot},
        {"limb turned under a moved root", moveRoot, hand, turnLimb},
        {"root moved under a turned limb's reader", turnLimb, limb, moveRoot},
        {"root mirrored after the hand slid", slideHand, hand, mirrorRoot},
        {"loose object put under the moved root", moveRoot, loose, adoptLoose},
        {"root moved with the loose object on it", turnLimb, loose, moveRoot},
        {"loose object taken off the turned root", mirrorRoot, loose, adoptLoose},
    };
    for (const Case& c : cases) {
        c.first(root, limb, hand, loose);
        uint64_t seen = c.reader->transformStamp();
        c.second(root, limb, hand, loose);
        EXPECT_NE(c.reader->transformStamp(), seen) << c.what;
        for (GameObject* o : {root, limb, hand, loose}) ExpectMatrix(o, c.what);
    }
    // Nothing changed: the stamp stays.
    uint64_t seen = hand->transformStamp();
    hand->position();
    EXPECT_EQ(hand->transformStamp(), seen);
}

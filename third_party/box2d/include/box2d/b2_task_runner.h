// Deadlanes: added to Box2D 2.4.1 (see third_party/box2d/README.md).

#ifndef B2_TASK_RUNNER_H
#define B2_TASK_RUNNER_H

#include "b2_api.h"
#include "b2_types.h"

/// Deadlanes: runs pieces of the step's work that share nothing, perhaps at the same time on
/// other threads. The step's results do not depend on how many run at once.
class B2_API b2TaskRunner
{
public:
	virtual ~b2TaskRunner() {}

	/// How many pieces can run at the same time (1: one after another).
	virtual int32 GetConcurrency() const = 0;

	/// Runs work(i, context) once for every i in [0, count) and returns when all have run.
	virtual void Run(int32 count, void (*work)(int32 index, void* context), void* context) = 0;
};

#endif

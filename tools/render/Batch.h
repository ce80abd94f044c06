#pragma once

#include "Renderer.h"

#include <functional>
#include <vector>

// Renders the tracks of a run, several at once. Each job is set up and torn down on the calling
// (message) thread and rendered on a thread of its own; a job that fails does not stop the
// others. Reports come on the calling thread as jobs finish.
namespace Batch
{
using Report = std::function<void (const JobFiles&, const RenderResult&)>;
using Progress = std::function<void (double)>; // fraction of all the work, now and then

// Returns the run's exit status: 0 when every track rendered, else the highest status of those
// that failed.
int run (const RenderOptions& options, const std::vector<JobFiles>& jobs, int threads, const Report& report,
         const Progress& progress = {});
} // namespace Batch

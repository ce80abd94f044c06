#pragma once

// The other side of BM_Startup: run by the benchmark program when started with
// --startup-probe N (see StartupBench.cpp). Prints one line per instance.
namespace StartupProbe
{
int run (int instances);
}

#pragma once

#include "Subprocess.h"

#include <memory>
#include <string>

// An X server without a screen (Xvfb) for programs that need a display: the standalone app,
// jalv with its window.
class VirtualDisplay
{
public:
    VirtualDisplay();

    // ":N" once the server is up; empty if it could not start (`whyNot` says why).
    const std::string& name() const { return display; }
    std::string whyNot() const { return server->logTail(); }

private:
    std::unique_ptr<Subprocess> server;
    std::string display;
};

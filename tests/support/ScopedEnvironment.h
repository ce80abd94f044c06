#pragma once

#include <optional>
#include <string>

// Sets an environment variable for the object's lifetime and puts the old value back after.
// Child processes started meanwhile see the new value.
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* name, const std::string& value);
    ~ScopedEnvironment();

private:
    std::string name;
    std::optional<std::string> previous;
};

/*
 * Saves any old value before setting the new one; the destructor restores it, or unsets the
 * variable if there was none.
 */
#include "support/ScopedEnvironment.h"

#include <cstdlib>

ScopedEnvironment::ScopedEnvironment (const char* variable, const std::string& value) : name (variable)
{
    if (const char* old = std::getenv (variable))
        previous = old;
    ::setenv (variable, value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (previous)
        ::setenv (name.c_str(), previous->c_str(), 1);
    else
        ::unsetenv (name.c_str());
}

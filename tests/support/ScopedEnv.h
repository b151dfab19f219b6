#pragma once

#include <cstdlib>

/** Sets an environment variable for its lifetime, then removes it, however the scope is left. */
struct ScopedEnv
{
    ScopedEnv (const char* n, const char* value) :
        name (n)
    {
        setenv (name, value, 1);
    }

    ~ScopedEnv() { unsetenv (name); }

    ScopedEnv (const ScopedEnv&) = delete;
    ScopedEnv& operator= (const ScopedEnv&) = delete;

    const char* name;
};

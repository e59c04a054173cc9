// The whole program run in-process, as the end-to-end tests start it.
#pragma once

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/headless.h"
#include "shell/startup.h"
#include "tests/support/files.h"

// Runs the program to its end on the keys queued; the exit status.
inline int run()
{
    try {
        return run_program();
    } catch (const ProgramEnded& e) {
        return e.status;
    }
}

// Each test starts the program afresh on the headless backend, in a
// temporary directory of its own.
class E2E : public ::testing::Test
{
  protected:
    void SetUp() override { headless_start(); }
    temp_cwd dir;
};

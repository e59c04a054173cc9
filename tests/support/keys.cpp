// Keys typed by a person at the headless keyboard.
#include "tests/support/keys.h"

#include "platform/headless.h"

void type_keys(const std::string& s)
{
    for (char c : s) {
        headless_push_barrier();
        headless_push_key(static_cast<unsigned char>(c));
    }
}

void type_screenshot()
{
    headless_push_barrier();
    headless_push_screenshot();
}

int typed_left()
{
    return headless_keys_waiting();
}

// SDL events as the window system delivers them, for the key tests.
#pragma once

#include <SDL.h>

#include <cstring>

// A key pressed.
inline SDL_Event key_down(SDL_Keycode sym)
{
    SDL_Event ev;
    std::memset(&ev, 0, sizeof ev);
    ev.type = SDL_KEYDOWN;
    ev.key.state = SDL_PRESSED;
    ev.key.keysym.sym = sym;
    ev.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    return ev;
}

// Text typed (UTF-8).
inline SDL_Event text_input(const char* s)
{
    SDL_Event ev;
    std::memset(&ev, 0, sizeof ev);
    ev.type = SDL_TEXTINPUT;
    std::strncpy(ev.text.text, s, sizeof ev.text.text - 1);
    return ev;
}

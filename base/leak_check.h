// The leak checker's defaults for a program that draws text, included once by
// the file holding a program's main (two definitions would not link).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
// fontconfig, under Qt's and cairo's text, keeps its configuration until the
// process ends and has no owner of ours to free it: in the sanitizer build
// that is not a leak of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
// The list of suppressions used would otherwise end standard error, which
// the tests read as the tool's own words.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
#endif

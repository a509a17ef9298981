// Under LeakSanitizer: fontconfig (through cairo and poppler) keeps its
// caches until the process ends, on purpose; that is not a leak of ours.
// The sanitizer runtime looks this function up by name; elsewhere it is unused.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

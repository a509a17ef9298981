// Under LeakSanitizer, for the test programs that drive the import menu's
// devices: SANE's backends, libgphoto2 and the port and camera drivers it
// loads (through libusb) keep what they allocate while they probe or when
// a scan is cancelled, and fontconfig (through cairo and poppler) keeps its
// caches until the process ends. None of that is a leak of ours.
//
// Those libraries are unloaded by the time leaks are looked for, which
// leaves their frames without a name to match; so the program keeps them
// loaded, and traces allocations with the slow unwinder, which finds the
// libraries below a driver's frames. The sanitizer runtime looks the two
// functions up by name; elsewhere they are unused.
#include <dlfcn.h>

#include <initializer_list>

#if defined(__SANITIZE_ADDRESS__)
#define VEMO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEMO_ASAN 1
#endif
#endif

#ifdef VEMO_ASAN
namespace {

const bool kDriversStayLoaded = [] {
    for (const char* library : {"libsane.so.1", "/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", "libgphoto2.so.6",
                                "libgphoto2_port.so.12", "libusb-1.0.so.0"})
        ::dlopen(library, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    return true;
}();

}  // namespace
#endif

extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libsane.so\n"
           "leak:libsane-test.so\n"
           "leak:libgphoto2.so\n"
           "leak:libgphoto2_port.so\n"
           "leak:libusb-1.0.so\n"
           "leak:libfontconfig.so\n";
}

extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

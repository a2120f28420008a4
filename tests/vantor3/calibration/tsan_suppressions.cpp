// Under ThreadSanitizer: OpenCV runs its parallel loops on the system's threading library,
// which is not built with the sanitizer, so its internal hand-offs look like races. Reports
// whose stacks lie in that library are suppressed; everything of ours stays checked.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libtbb.so\n"
           "called_from_lib:libtbb.so\n";
}

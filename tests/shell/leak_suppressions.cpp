// LeakSanitizer reads these from the test binary itself, however the tests are started.
// PocketSphinx's grammar reader (sphinxbase 0.8, Debian 12) keeps parts of every grammar it parses
// and frees them nowhere; nothing of ours is behind these.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libsphinxbase.so\n"
         "leak:libpocketsphinx.so\n";
}

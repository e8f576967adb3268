#include "platform/gtk/spanish_texts.hpp"

#include <glib.h>

#include <clocale>
#include <string>

namespace norvek::platform {
namespace {

// Only the language of messages changes; numbers, dates and sorting keep the machine's
// conventions, which C code and the bridge's number parsing rely on.
bool messages_locale_exists(const char* name) {
  const char* before = std::setlocale(LC_MESSAGES, nullptr);
  const std::string saved = before ? before : "C";
  const bool exists = std::setlocale(LC_MESSAGES, name) != nullptr;
  std::setlocale(LC_MESSAGES, saved.c_str());
  return exists;
}

constexpr const char* kCategoryVariables[] = {
    "LC_CTYPE", "LC_NUMERIC", "LC_TIME",      "LC_COLLATE",     "LC_MONETARY",      "LC_PAPER",
    "LC_NAME",  "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"};

}  // namespace

void use_spanish_texts() {
  // LC_ALL would override LC_MESSAGES: keep its value for the other categories through LANG.
  if (const char* all = g_getenv("LC_ALL"); all && *all) {
    g_setenv("LANG", all, TRUE);
    g_unsetenv("LC_ALL");
  }
  // gettext follows LANGUAGE over the locale's own language, unless the messages locale is
  // plain "C"; C.UTF-8 then still lets the translations through.
  for (const char* candidate : {"es_PE.UTF-8", "es_ES.UTF-8", "C.UTF-8"}) {
    if (messages_locale_exists(candidate)) {
      g_setenv("LC_MESSAGES", candidate, TRUE);
      break;
    }
  }
  g_setenv("LANGUAGE", "es_PE:es", TRUE);
  // One locale named in the environment but not installed sends every category back to "C",
  // where gettext ignores LANGUAGE, in this process and in the web processes that inherit it.
  if (!std::setlocale(LC_ALL, "")) {
    for (const char* name : kCategoryVariables) g_unsetenv(name);
    g_setenv("LANG", "C.UTF-8", TRUE);
  }
  std::setlocale(LC_ALL, "C");
}

}  // namespace norvek::platform

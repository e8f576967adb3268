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
}

}  // namespace norvek::platform

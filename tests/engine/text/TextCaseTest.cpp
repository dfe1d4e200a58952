// Upper-casing of names in any script.
#include <gtest/gtest.h>

#include <string>

#include "platform/TextCase.h"

namespace rb {
namespace {

TEST(TextCase, UpperCasesEveryScriptAndKeepsWhatHasNoCase) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"rocky", "ROCKY"},
      {"zoë", "ZOË"},                            // Latin with a diaeresis
      {"ça va 123!", "ÇA VA 123!"},              // digits and marks stay
      {"straße", "STRASSE"},                     // one letter becomes two
      {"σοφία", "ΣΟΦΊΑ"},                        // Greek
      {"иван петров", "ИВАН ПЕТРОВ"},            // Cyrillic
      {"ДМИТРИЙ", "ДМИТРИЙ"},                    // already upper case
      {"李小龙", "李小龙"},                      // no case at all
      {"bad\xff name", "BAD\xEF\xBF\xBD NAME"},  // invalid UTF-8 becomes U+FFFD
  };
  for (const auto& c : cases) EXPECT_EQ(ToUpper(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace rb

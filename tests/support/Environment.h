#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace TamvexTest {

// Sets an environment variable for the life of the object, or unsets it
// (value null); then puts back what was there.
class CEnvironment {
public:
  CEnvironment(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) {
      m_old = old;
    }
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~CEnvironment() {
    if (m_old) {
      ::setenv(m_name.c_str(), m_old->c_str(), 1);
    } else {
      ::unsetenv(m_name.c_str());
    }
  }
  CEnvironment(const CEnvironment&) = delete;
  CEnvironment& operator=(const CEnvironment&) = delete;

private:
  std::string m_name;
  std::optional<std::string> m_old;
};

}  // namespace TamvexTest

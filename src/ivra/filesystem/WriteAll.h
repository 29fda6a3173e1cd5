#pragma once

#include <string>

namespace Ivra {
namespace FileSystem {

// Writes every byte to fd, again after a write the system interrupted. False
// when a write fails, with errno as that write left it.
[[nodiscard]] bool WriteAll(int fd, const std::string& bytes);

}  // namespace FileSystem
}  // namespace Ivra

/*
 * Gives commands one class for reading a computer, with the platform chosen at compile time. Open
 * builds the Impl for that platform, and Services then layers the machine's own services over the
 * ones passed in.
 */
#include "machine.h"

#ifdef _WIN32
#include "platform/win32/win32_machine.h"
#else
#include "platform/linux/wine_machine.h"
#endif

namespace vq::cli {

#ifdef _WIN32
struct Machine::Impl {};

std::unique_ptr<Machine> Machine::Open(const std::string& prefix, std::string& error, bool& usage) {
  usage = !prefix.empty();
  if (usage) {
    error = "--machine names a Wine prefix; on Windows the machine is this one";
    return nullptr;
  }
  // The constructor is private, so std::make_unique could not reach it.
  return std::unique_ptr<Machine>(new Machine(std::make_unique<Impl>()));
}

Platform Machine::Services(const Platform& base) { return Win32MachineServices(base); }
#else
struct Machine::Impl {
  std::unique_ptr<WineMachine> wine;
};

// A failure here comes from opening the prefix, so usage stays false even when one was named.
std::unique_ptr<Machine> Machine::Open(const std::string& prefix, std::string& error, bool& usage) {
  usage = false;
  auto impl = std::make_unique<Impl>();
  impl->wine = WineMachine::Open(prefix.empty() ? DefaultWinePrefix() : std::filesystem::path(prefix), error);
  if (!impl->wine) return nullptr;
  return std::unique_ptr<Machine>(new Machine(std::move(impl)));
}

// Open returns null rather than a Machine with a null wine, so this needs no check.
Platform Machine::Services(const Platform& base) { return impl_->wine->Services(base); }
#endif

Machine::Machine(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying impl_ needs the complete Impl, which the header only declares.
Machine::~Machine() = default;

}  // namespace vq::cli

#include "platform/linux/wine_machine.h"
#include "platform/linux/wine_prefixes.h"
#include "platform/machine.h"

namespace vq {
namespace {

class WinePrefixMachine final : public Machine {
 public:
  explicit WinePrefixMachine(std::unique_ptr<WineMachine> wine) : wine_(std::move(wine)) {}
  Platform Services(const Platform& base) override { return wine_->Services(base); }

 private:
  std::unique_ptr<WineMachine> wine_;
};

}  // namespace

std::unique_ptr<Machine> OpenMachine(const std::string& prefix, std::string& error, bool& usage) {
  usage = false;
  auto wine = WineMachine::Open(prefix.empty() ? DefaultWinePrefix() : std::filesystem::path(prefix), error);
  if (!wine) return nullptr;
  return std::make_unique<WinePrefixMachine>(std::move(wine));
}

std::filesystem::path DefaultMachinePrefix() { return DefaultWinePrefix(); }

std::vector<MachineLocation> FindMachines() { return FindWinePrefixes(PrefixSearch::FromEnvironment()); }

}  // namespace vq

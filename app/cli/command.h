// Subcommands of the velquist command. Each lives in its own cmd_*.cpp and registers itself
// with a static CommandRegistration, so adding one touches no other file.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace vq::cli {

// Exit codes of the command line.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct Command {
  // Adds the subcommand to `app` and returns the function that runs it once parsed.
  std::function<std::function<int()>(CLI::App& app)> attach;
};

std::vector<Command>& Commands();

// Sets the update service's address for this run: --service when given, else the "ServiceUrl"
// setting; and --timeout, when given, as the longest wait for the service. Called by the
// commands that talk to the service, and only by them.
void UseServiceAddress();

// Chooses the user-interface language by name or code: the catalog's choice and the settings
// page's record of it ("Languag"), together. An exit code.
int ChooseLanguage(const std::string& wanted);

struct CommandRegistration {
  explicit CommandRegistration(Command command) { Commands().push_back(std::move(command)); }
};

}  // namespace vq::cli

// velquist-service: the local reference update service.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdlib>
#include <iostream>

#include "update_service.h"

namespace {

// A signal handler may portably write only such a flag, so it does nothing else and the loop in
// main does the stopping.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// A variable that is set but empty counts as unset. With only HOME=/home/me the result is
// /home/me/.local/state/velquist-service/state.sqlite; with neither variable the temporary folder
// takes the place of the state folder.
std::string DefaultState() {
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path folder = state && *state ? std::filesystem::path(state)
                                 : home && *home  ? std::filesystem::path(home) / ".local" / "state"
                                                  : std::filesystem::temp_directory_path();
  folder /= "velquist-service";
  std::error_code ec;
  // With an error code passed in, a folder that cannot be created does not throw, and the path is
  // returned regardless.
  std::filesystem::create_directories(folder, ec);
  return (folder / "state.sqlite").string();
}

// Installed, the demo data lies in share/velquist-service beside the bin folder; a build tree
// has none there and serves the sources' data folder.
std::filesystem::path DefaultData() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Going up twice drops the program name and its folder: /usr/bin/velquist-service leads to
    // /usr/share/velquist-service.
    const std::filesystem::path installed = exe.parent_path().parent_path() / "share" / "velquist-service";
    if (std::filesystem::is_directory(installed, ec)) return installed;
  }
  return VELQUIST_SERVICE_DATA;
}

}  // namespace

int main(int argc, char** argv) {
  vq::service::ServiceOptions options;
  // The defaults must be in place before the options are declared, since capture_default_str
  // records the value held at that moment for the help text.
  options.data = DefaultData();
  options.state = DefaultState();
  std::vector<std::string> faults;
  CLI::App app{"Local reference update service for Velquist"};
  app.add_option("--port", options.port, "TCP port (0: any free port)")->capture_default_str();
  app.add_option("--host", options.host, "address to listen on")->capture_default_str();
  app.add_option("--data", options.data, "folder with WebUpdate.xml and rule.ini")->capture_default_str()->check(CLI::ExistingDirectory);
  app.add_option("--state", options.state, "SQLite database of users and reports (\":memory:\" for none)")->capture_default_str();
  // A reference, so parsed limits land directly in the options handed to the service.
  vq::service::ServerLimits& limits = options.limits;
  app.add_option("--max-body", limits.maxBodyBytes, "longest request body in bytes; a longer one is refused unread")
      ->capture_default_str()->check(CLI::Range(std::size_t{1024}, std::size_t{1} << 30));
  app.add_option("--read-timeout", limits.readTimeoutSeconds, "seconds one read or write of a connection may wait")
      ->capture_default_str()->check(CLI::Range(1, 600));
  app.add_option("--request-timeout", limits.requestTimeoutSeconds,
                 "seconds in which a whole request must arrive and its answer leave")
      ->capture_default_str()->check(CLI::Range(1, 3600));
  app.add_option("--max-connections", limits.maxConnections, "connections served at once; more are answered 503")
      ->capture_default_str()->check(CLI::Range(1, 4096));
  app.add_option("--max-header", limits.maxHeaderBytes, "longest request line and header in bytes; a longer one is answered 431")
      ->capture_default_str()->check(CLI::Range(std::size_t{1024}, std::size_t{1} << 20));
  app.add_option("--max-header-lines", limits.maxHeaderLines, "most header lines of a request; more are answered 431")
      ->capture_default_str()->check(CLI::Range(8, 10000));
  app.add_option("--fault", faults, "ENDPOINT=MODE: http500, close, delay[:MS], truncated, malformed, soapfault, endless, overlong");
  // Returns from main on a parse error or after --help, so the service is built only from options
  // that passed their checks.
  CLI11_PARSE(app, argc, argv);

  vq::service::UpdateService service(options);
  for (const std::string& recipe : faults) {
    vq::service::Fault fault;
    const auto eq = recipe.find('=');
    // The test for npos must come first: npos + 1 wraps to 0, and the whole recipe would be parsed
    // as a mode. Only the first '=' splits, so "ENDPOINT=delay:500" gives "ENDPOINT" and
    // "delay:500".
    if (eq == std::string::npos || !vq::service::ParseFault(recipe.substr(eq + 1), fault) ||
        !service.SetFault(recipe.substr(0, eq), fault)) {
      std::cerr << "velquist-service: bad --fault '" << recipe << "'\n";
      return 2;
    }
  }
  // Writing to a connection the client has closed then fails with an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  // Installed before Start, so a signal during start-up is kept in the flag and ends the loop at
  // its first test.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::string error;
  if (!service.Start(error)) {
    std::cerr << "velquist-service: " << error << "\n";
    return 1;
  }
  // Printed after Start, when a port requested as 0 has become a real one. std::endl flushes, so a
  // program reading through a pipe sees the address at once.
  std::cout << "velquist-service: serving " << options.data.string() << " at " << service.BaseUrl() << std::endl;
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  service.Stop();
  return 0;
}

#include "shell/machine_data.h"

#include <system_error>

#include "platform/md5.h"
#include "platform/setting_store.h"
#include "settings/machine_setting_store.h"
#include "settings/settings_keys.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxFolderNameLength = 40;
constexpr const char* kMachineFiles[] = {"XMLTEST.xml", "XMLTESTAll.xml", "LocalSoftwareInfo.xml"};
constexpr char kStoreFile[] = "SettingStore.reg";

fs::path RealPath(const fs::path& prefix) {
  std::error_code ec;
  fs::path real = fs::weakly_canonical(fs::absolute(prefix, ec), ec);
  return ec ? prefix.lexically_normal() : real;
}

// Letters, digits, ".", "-" and "_"; anything else becomes "_". No leading dot.
std::string SafeName(std::string name) {
  for (char& c : name) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '-' || c == '_';
    if (!keep) c = '_';
  }
  while (!name.empty() && name.front() == '.') name.erase(0, 1);
  if (name.size() > kMaxFolderNameLength) name.resize(kMaxFolderNameLength);
  return name.empty() ? std::string("machine") : name;
}

std::string Hex(const std::uint8_t* bytes, std::size_t n) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 15]);
  }
  return out;
}

class MachinePaths final : public AppPaths {
 public:
  MachinePaths(AppPaths* user, fs::path folder) : user_(user), folder_(std::move(folder)) {}
  fs::path ExecutablePath() override { return user_ ? user_->ExecutablePath() : fs::path(); }
  fs::path DataFolder() override { return folder_; }
  fs::path SharedDataFolder() override { return user_ ? user_->SharedDataFolder() : fs::path(); }
  fs::path RuleFolder() override { return user_ ? user_->RuleFolder() : fs::path(); }
  fs::path ResourceFolder() override { return user_ ? user_->ResourceFolder() : fs::path(); }

 private:
  AppPaths* user_;
  fs::path folder_;
};

// The computer's adapters as the machine's: each hardware address made over from the computer's
// and the prefix's path, as a locally administered address, so that prefixes on one computer
// are told apart by the service as the machines they are.
class MachineAdapters final : public NetworkAdapters {
 public:
  MachineAdapters(NetworkAdapters* computer, std::string seed) : computer_(computer), seed_(std::move(seed)) {}
  bool List(std::vector<NetworkAdapter>& adapters) override {
    if (!computer_ || !computer_->List(adapters)) return false;
    for (NetworkAdapter& adapter : adapters) {
      if (adapter.hardwareAddress.size() != 6) continue;
      const Md5Digest d = Md5(std::string(adapter.hardwareAddress.begin(), adapter.hardwareAddress.end()) + seed_);
      adapter.hardwareAddress.assign(d.begin(), d.begin() + 6);
      adapter.hardwareAddress[0] = static_cast<std::uint8_t>((adapter.hardwareAddress[0] | 0x02) & ~0x01);
    }
    return true;
  }

 private:
  NetworkAdapters* computer_;
  std::string seed_;
};

// A store that fails every use, for a machine whose own store cannot be had: its outcome is
// then not kept, rather than kept as another machine's.
class NoStore final : public SettingStore {
 public:
  bool KeyExists(TextView) override { return false; }
  std::int32_t CreateKey(TextView, bool*) override { return reg::kAccessDenied; }
  std::int32_t QueryValue(TextView, TextView, RegValue&) override { return reg::kFileNotFound; }
  std::int32_t SetValue(TextView, TextView, std::uint32_t, std::string_view) override { return reg::kAccessDenied; }
  std::int32_t DeleteValue(TextView, TextView) override { return reg::kFileNotFound; }
};

}  // namespace

class MachineData::Parts {
 public:
  Parts(const Platform& user, const fs::path& folder, const fs::path& real)
      : paths(user.paths, folder),
        adapters(user.adapters, real.string()),
        own(folder.empty() ? nullptr : OpenSettingStoreFile(folder / kStoreFile)),
        split(user.settingStore ? *user.settingStore : none, own ? *own : none) {}

  MachinePaths paths;
  MachineAdapters adapters;
  NoStore none;
  std::unique_ptr<SettingStore> own;
  settings::MachineSettingStore split;
};

fs::path MachineDataFolder(const fs::path& userDataFolder, const fs::path& prefix) {
  if (userDataFolder.empty()) return {};
  const fs::path real = RealPath(prefix);
  std::string name = real.filename().string();
  if (name == "pfx" && real.has_parent_path()) name = real.parent_path().filename().string() + "-pfx";
  const Md5Digest digest = Md5(real.string());
  return userDataFolder / "machines" / (SafeName(name) + "-" + Hex(digest.data(), 4));
}

MachineData::MachineData(const Platform& user, const fs::path& prefix)
    : folder_(MachineDataFolder(user.paths ? user.paths->DataFolder() : fs::path(), prefix)),
      parts_(std::make_unique<Parts>(user, folder_, RealPath(prefix))) {}

MachineData::~MachineData() = default;

Platform MachineData::Services(Platform platform) const {
  platform.paths = &parts_->paths;
  platform.settingStore = &parts_->split;
  if (platform.adapters) platform.adapters = &parts_->adapters;
  return platform;
}

bool AdoptSingleMachineData(const Platform& user, const fs::path& prefix) {
  if (!user.paths || !user.settingStore) return false;
  const fs::path data = user.paths->DataFolder();
  std::error_code ec;
  if (data.empty() || fs::exists(data / "machines", ec) || ec) return false;
  const fs::path folder = MachineDataFolder(data, prefix);
  bool adopted = false;
  for (const char* name : kMachineFiles) {
    if (!fs::is_regular_file(data / name, ec)) continue;
    fs::create_directories(folder, ec);
    fs::rename(data / name, folder / name, ec);
    adopted |= !ec;
  }
  // The outcome values move to the machine's store, under the same key and name.
  auto own = OpenSettingStoreFile(folder / kStoreFile);
  if (!own) return adopted;
  for (const settings::Setting* setting : settings::MachineSettings()) {
    const TextView key = TextView(setting->key).substr(1);
    RegValue value;
    if (user.settingStore->QueryValue(key, setting->name, value) != reg::kSuccess) continue;
    if (own->CreateKey(key, nullptr) != reg::kSuccess ||
        own->SetValue(key, setting->name, value.type, value.data) != reg::kSuccess)
      continue;
    user.settingStore->DeleteValue(key, setting->name);
    adopted = true;
  }
  if (!adopted) fs::remove(folder, ec);  // only when nothing went there
  return adopted;
}

}  // namespace vq

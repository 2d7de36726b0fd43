#include "results/results_list.h"

#include "outside/string_catalog.h"
#include "skin/images.h"
#include "ui/window_state.h"

namespace vq {
namespace {

constexpr TextView kUpdates = u"Updates";
constexpr TextView kUpdate = u"Update";
constexpr TextView kHiddenCountFormatId = u"4001139";
constexpr TextView kInstalledId = u"4001043";
constexpr IconHandle kPlaceholderIcon = 1;

Text DisplayName(const UpdateResult& result) {
  if (result.nPlatform == 0) return result.Name + u" (32bit)";
  if (result.nPlatform == 1) return result.Name + u" (64bit)";
  return result.Name;
}

}  // namespace

Text FormatCount(TextView format, int count) {
  const std::size_t at = format.find(u"%d");
  if (at == TextView::npos) return Text(format);
  Text text(format.substr(0, at));
  text += ToText(count);
  text += format.substr(at + 2);
  return text;
}

TextView BadgeTextId(int visibility) {
  if (visibility == ShowAllVersions) return u"4001040";
  if (visibility == HideThisVersion) return u"4001042";
  return u"4001041";
}

void CustomListBox::Attach(ui::UiHost& host, ui::ControlId id) {
  host_ = &host;
  id_ = id;
  host.AttachList(id, *this);
}

void CustomListBox::Add(TextView listText, std::unique_ptr<ResultRow> row) {
  int index = static_cast<int>(rows_.size());
  ResultRow* data = row.get();
  rows_.push_back(std::move(row));
  if (host_) index = host_->AddItem(id_, listText, reinterpret_cast<std::uintptr_t>(data));
  if (EqualsNoCase(listText, u"stable")) stableHeader_ = index;
  if (EqualsNoCase(listText, u"beta")) betaHeader_ = index;
}

void CustomListBox::AddGroupHeader(TextView listText, TextView countFormatId, int count) {
  auto row = std::make_unique<ResultRow>();
  row->name = FormatCount(GetText(countFormatId), count);
  if (count == 1) row->name = ReplaceAll(row->name, kUpdates, kUpdate);
  row->available = GetText(kHiddenCountFormatId);
  row->display = row->name;
  Add(listText, std::move(row));
}

void CustomListBox::AddResultRow(const UpdateResult& result) {
  auto row = std::make_unique<ResultRow>();
  row->icon = host_ ? host_->LoadFileIcon(result.Icon) : 0;
  if (row->icon == 0) row->icon = kPlaceholderIcon;  // a program row is never a header
  row->name = result.Name;
  row->display = DisplayName(result);
  row->installed = Text(GetText(kInstalledId)) + u" " + result.Version;
  row->available = result.UpVersion;
  row->beta = result.IsBeta;
  row->visibility = result.State;
  Add({}, std::move(row));
}

void CustomListBox::Destroy() {
  for (const auto& row : rows_)
    if (row->icon != 0 && row->icon != kPlaceholderIcon && host_) host_->DestroyFileIcon(row->icon);
  rows_.clear();
  stableHeader_ = betaHeader_ = -1;
}

void CustomListBox::RedrawAll() {
  if (host_) host_->RedrawNow(id_);
}

void CustomListBox::SetBetaRowsHidden(bool hidden) {
  for (const auto& row : rows_)
    if (!row->header() && row->beta != 0) row->visibility = hidden ? HideAllVersions : ShowAllVersions;
  RefreshGroupHeaders();
  RedrawAll();
}

void CustomListBox::RefreshGroupHeaders() {
  int hiddenStable = 0, hiddenBeta = 0;
  for (const auto& row : rows_) {
    if (row->header() || row->visibility == ShowAllVersions) continue;
    ++(row->beta == 0 ? hiddenStable : hiddenBeta);
  }
  for (const auto& [index, hidden] : {std::pair{stableHeader_, hiddenStable}, std::pair{betaHeader_, hiddenBeta}}) {
    if (index < 0 || static_cast<std::size_t>(index) >= rows_.size()) continue;
    ResultRow& header = *rows_[index];
    Text format = header.available;
    if (hidden == 0 || hidden == 1) format = ReplaceAll(format, kUpdates, kUpdate);
    header.display = header.name + u" / " + FormatCount(format, hidden);
  }
}

bool CustomListBox::ApplyMenuChoice(std::size_t index, int chosenId) {
  if (index >= rows_.size() || rows_[index]->header()) return false;
  if (chosenId < kMenuShowAll || chosenId > kMenuHideAll) return false;
  ResultRow& row = *rows_[index];
  if (row.visibility == chosenId) return false;
  row.visibility = chosenId;
  RefreshGroupHeaders();
  return true;
}

void CustomListBox::ShowVisibilityMenu(int index) {
  if (!host_ || index < 0 || static_cast<std::size_t>(index) >= rows_.size()) return;
  const ui::Rect item = host_->ItemRect(id_, index);
  const ui::Point corner = host_->ClientToScreen(id_, {item.left + layout_.badge.left, item.top + layout_.badge.bottom});
  std::vector<ui::UiHost::MenuItem> items;
  for (int i = 0; i < 3; ++i)
    items.push_back({static_cast<std::uint32_t>(i + 1), Text(GetText(kMenuItemTextIds[i]))});
  const auto chosen = host_->TrackPopupMenuAt(corner, items);
  if (ApplyMenuChoice(static_cast<std::size_t>(index), static_cast<int>(chosen))) RedrawAll();
}

int CustomListBox::MeasureItem(int itemIndex) const {
  if (itemIndex < 0 || static_cast<std::size_t>(itemIndex) >= rows_.size()) return 0;
  return ItemHeight(*rows_[itemIndex]);
}

void CustomListBox::Layout(int w) {
  if (w < 1000) {
    layout_ = RowLayout{};
    layout_.badge = {w - 150, 14, w - 25, 39};
  } else {
    layout_.available = {w / 2 - 40, 0, w / 2 + 80, 52};
    layout_.badge = {w - 155, 14, w - 25, 39};
  }
}

bool CustomListBox::ProgramRowAt(ui::Point at, int& index, ui::Point& inRow) const {
  if (!host_) return false;
  index = host_->ItemFromPoint(id_, at);
  if (index < 0 || static_cast<std::size_t>(index) >= rows_.size()) return false;
  const ui::Rect item = host_->ItemRect(id_, index);
  inRow = {at.x - item.left, at.y - item.top};
  return !rows_[index]->header() && item.height() >= 5;
}

ui::Cursor CustomListBox::OnListMouseMove(ui::Point at) {
  int index = -1;
  ui::Point inRow;
  if (!ProgramRowAt(at, index, inRow)) return ui::Cursor::Default;
  return Inside(layout_.badge, inRow) ? ui::Cursor::Hand : ui::Cursor::Arrow;
}

bool CustomListBox::OnListButtonDown(ui::Point at) {
  if (!host_) return false;
  const int index = host_->ItemFromPoint(id_, at);
  if (index < 0 || static_cast<std::size_t>(index) >= rows_.size()) return false;
  const ui::Rect item = host_->ItemRect(id_, index);
  pressedItem_ = index;
  pressedInBadge_ = Inside(layout_.badge, {at.x - item.left, at.y - item.top});
  return !rows_[index]->header();
}

void CustomListBox::OnListButtonUp(ui::Point at) {
  int index = -1;
  ui::Point inRow;
  if (!ProgramRowAt(at, index, inRow)) return;
  if (index == pressedItem_ && pressedInBadge_ && Inside(layout_.badge, inRow)) ShowVisibilityMenu(index);
}

ResultRowView CustomListBox::RowAt(std::size_t index) const {
  const ResultRow& row = *rows_.at(index);
  return {row.header(), row.name, row.available, row.beta, row.visibility};
}

namespace {
// Swiss (sans-serif) with the default pitch: where Tahoma is missing, the font mapper then
// picks a face of the same kind.
constexpr int kSwissFamily = 0x30;

ui::FontSpec RowFont(int height, int weight) {
  return {.face = u"Tahoma", .height = height, .weight = weight, .quality = 5, .pitchAndFamily = kSwissFamily};
}
}  // namespace

ui::FontSpec CustomListBox::NameFont() { return RowFont(18, 400); }
ui::FontSpec CustomListBox::DetailFont() { return RowFont(15, 400); }
ui::FontSpec CustomListBox::BadgeFont() { return RowFont(14, 500); }

namespace {

constexpr ui::ColorRef kGrey = ui::Rgb(130, 130, 130);
constexpr ui::ColorRef kDefaultText = ui::Rgb(0, 0, 0);
constexpr ui::ColorRef kHeaderBackground = ui::Rgb(240, 240, 240);
constexpr ui::ColorRef kSelectedBackground = ui::Rgb(247, 247, 247);
constexpr ui::ColorRef kSeparator = ui::Rgb(235, 235, 235);
constexpr ui::ColorRef kBadgeShown = ui::Rgb(88, 149, 249);
constexpr ui::ColorRef kBadgeHidden = ui::Rgb(165, 165, 165);
constexpr unsigned kBottom = 0x8;  // DrawText's bottom alignment (single line only)
constexpr int kBetaTagWidth = 37, kBetaTagHeight = 14;

ui::Rect Moved(const ui::Rect& r, ui::Point by) { return {r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y}; }

}  // namespace

void CustomListBox::DrawItem(ui::Canvas& canvas, const ui::DrawItem& item) const {
  const bool known = item.itemIndex >= 0 && static_cast<std::size_t>(item.itemIndex) < rows_.size();
  const ResultRow* row = known ? rows_[item.itemIndex].get() : nullptr;
  if (item.rect.height() < 5 || !row) return;
  const ui::Rect& r = item.rect;
  canvas.FillRect(r, row->header() ? kHeaderBackground : item.selected ? kSelectedBackground : ui::kWhite);
  canvas.DrawLine({r.left + 13, r.bottom - 1}, {r.right - 13, r.bottom - 1}, kSeparator);
  const ui::Point origin{r.left, r.top};
  using namespace ui::text_format;
  if (row->header()) {
    canvas.PaintText(row->display, Moved(layout_.headerText, origin), kSingleLine | kVCenter | kNoPrefix, NameFont(),
                     kDefaultText);
    return;
  }
  DrawProgramRow(canvas, *row, origin);
}

void CustomListBox::DrawProgramRow(ui::Canvas& canvas, const ResultRow& row, ui::Point origin) const {
  using namespace ui::text_format;
  const ui::Rect icon = Moved(layout_.icon, origin);
  canvas.DrawIconHandle(row.icon, ui::Rect::At(icon.left, icon.top, 32, 32));

  const ui::Rect name = Moved(layout_.name, origin);
  const bool shown = row.visibility == ShowAllVersions;
  canvas.PaintText(row.display, name, kSingleLine | kBottom | kNoPrefix, NameFont(), shown ? kDefaultText : kGrey);

  if (row.beta != 0 && host_) {
    if (auto tag = LoadPngResource(*host_, ui::kBetaTagPng)) {
      PremultiplyAlpha(*tag);
      const int nameWidth = canvas.MeasureText(row.display, name, kSingleLine | kCalcRect | kNoPrefix, NameFont()).width();
      vq::DrawImage(*tag, canvas, name.left + nameWidth + 10, origin.y + 8, kBetaTagWidth, kBetaTagHeight);
    }
  }

  canvas.PaintText(row.installed, Moved(layout_.installed, origin), kSingleLine | kNoPrefix, DetailFont(), kGrey);
  canvas.PaintText(row.available, Moved(layout_.available, origin), kSingleLine | kVCenter | kNoPrefix, DetailFont(),
                   kGrey);

  const ui::Rect badge = Moved(layout_.badge, origin);
  const ui::ColorRef colour = shown ? kBadgeShown : kBadgeHidden;
  canvas.DrawRoundRect(badge, {6, 6}, colour, colour, 3);
  canvas.PaintText(GetText(BadgeTextId(row.visibility)), {badge.left + 5, badge.top, badge.right - 15, badge.bottom},
                   kSingleLine | kVCenter | kEndEllipsis | kNoPrefix, BadgeFont(), ui::kWhite);
  canvas.DrawPolygon({{badge.right - 12, badge.top + 12}, {badge.right - 6, badge.top + 12}, {badge.right - 9, badge.top + 15}},
                     ui::kWhite);
}

}  // namespace vq

// The results list (CustomListBox): tall owner-drawn rows under two group headers, each program
// row with its icon, name, versions and a coloured state badge whose menu sets the row's
// visibility. Portable: the list is control `id` of its window's UI host; the rows live here and
// each list item's data points at its row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/text.h"
#include "pipeline/update_records.h"
#include "results/result_rows.h"
#include "ui/ui_host.h"

namespace vq {

// An icon of the window system (UiHost::LoadFileIcon); 0 is no icon, which marks a group header.
using IconHandle = std::uintptr_t;

struct ResultRow {
  IconHandle icon = 0;  // 0: a group header
  Text name;            // program: UpdateResult.Name; header: its formatted count text
  Text display;         // program: name with " (32bit)" or " (64bit)"; header: built by RefreshGroupHeaders
  Text installed;       // "Installed: 1.2"
  Text available;       // program: UpdateResult.UpVersion; header: the hidden-count format
  int beta = 0;
  int visibility = 0;   // VersionVisibility; 0 on headers
  bool header() const { return icon == 0; }
};

// A point inside a rectangle: left and top edges included, right and bottom excluded.
inline bool Inside(const ui::Rect& r, ui::Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The six rectangles of a row, in row coordinates (origin: the row's top-left corner).
struct RowLayout {
  ui::Rect headerText{18, 0, 450, 43};
  ui::Rect icon{28, 10, 60, 42};
  ui::Rect name{75, 0, 380, 24};
  ui::Rect installed{75, 28, 300, 52};
  ui::Rect available{390, 0, 490, 52};
  ui::Rect badge{0, 14, 0, 39};
};

// "%d" in a catalog count format replaced by `count` (only that placeholder is read, so a
// format of another shape cannot read a missing argument).
Text FormatCount(TextView format, int count);

inline constexpr int kHeaderRowHeight = 44;
inline constexpr int kProgramRowHeight = 53;
inline constexpr int kMenuShowAll = 1, kMenuHideThis = 2, kMenuHideAll = 3;

// The catalog ids of a badge: its text for a visibility, and the menu's three items.
TextView BadgeTextId(int visibility);
inline constexpr TextView kMenuItemTextIds[] = {u"4001040", u"4001042", u"4001041"};

class CustomListBox final : public ResultRowSource, public ui::ListHandler {
 public:
  CustomListBox() = default;
  ~CustomListBox() override { Destroy(); }
  CustomListBox(const CustomListBox&) = delete;
  CustomListBox& operator=(const CustomListBox&) = delete;

  // The list is control `id` of `host`; its pointer comes here.
  void Attach(ui::UiHost& host, ui::ControlId id);

  // A header row: `listText` "stable" or "beta", its count text from the catalog format.
  void AddGroupHeader(TextView listText, TextView countFormatId, int count);
  void AddResultRow(const UpdateResult& result);
  // Every beta row to HideAllVersions (true) or ShowAllVersions (false), the headers rebuilt and
  // the list redrawn.
  void SetBetaRowsHidden(bool hidden);
  void RefreshGroupHeaders();
  // The badge menu of a program row; the chosen state becomes the row's.
  void ShowVisibilityMenu(int index);
  // The row's visibility from the menu's chosen id (0: dismissed). True when it changed; the
  // headers are then rebuilt.
  bool ApplyMenuChoice(std::size_t index, int chosenId);

  // The height asked for a new item: 44 for a header, 53 for a program row.
  static int ItemHeight(const ResultRow& row) { return row.header() ? kHeaderRowHeight : kProgramRowHeight; }
  // By item index: the list may ask for a new item's height before its item data is set.
  int MeasureItem(int itemIndex) const;
  void Layout(int clientWidth);
  const RowLayout& layout() const { return layout_; }
  void DrawItem(ui::Canvas& canvas, const ui::DrawItem& item) const;

  // The pointer (ui::ListHandler).
  bool OnListButtonDown(ui::Point at) override;
  void OnListButtonUp(ui::Point at) override;
  ui::Cursor OnListMouseMove(ui::Point at) override;
  bool OnListDoubleClick(ui::Point at) override { return false; }
  void OnListSize(ui::Size client) override { Layout(client.width); }

  // Frees every row with its icon (the window is going away).
  void Destroy();

  std::size_t size() const { return rows_.size(); }
  ResultRow& row(std::size_t index) { return *rows_.at(index); }
  const ResultRow& row(std::size_t index) const { return *rows_.at(index); }
  int stableHeader() const { return stableHeader_; }
  int betaHeader() const { return betaHeader_; }

  std::size_t RowCount() const override { return rows_.size(); }
  ResultRowView RowAt(std::size_t index) const override;

  // The fonts and colours of the rows.
  static ui::FontSpec NameFont();
  static ui::FontSpec DetailFont();
  static ui::FontSpec BadgeFont();

 private:
  // The program row under a point, at least 5 pixels high, and the point in its coordinates.
  bool ProgramRowAt(ui::Point at, int& index, ui::Point& inRow) const;
  void Add(TextView listText, std::unique_ptr<ResultRow> row);
  void RedrawAll();
  void DrawProgramRow(ui::Canvas& canvas, const ResultRow& row, ui::Point origin) const;

  ui::UiHost* host_ = nullptr;
  ui::ControlId id_ = 0;
  std::vector<std::unique_ptr<ResultRow>> rows_;
  RowLayout layout_;
  int stableHeader_ = -1;
  int betaHeader_ = -1;
  int pressedItem_ = -1;
  bool pressedInBadge_ = false;
};

}  // namespace vq

#include "platform/qt_interactions.h"

#include <algorithm>

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>

namespace platform {
namespace {

struct ButtonRow {
  QMessageBox::StandardButton button;
  Answer answer;
};

// A Qt name filter "text (patterns)" from the classic form: patterns are
// ';'-separated and "*.*" means every file (in Qt it would need a dot).
QString NameFilter(const FileFilter& filter) {
  QStringList patterns;
  for (const QString& pattern : QString::fromStdString(filter.pattern).split(';', Qt::SkipEmptyParts)) {
    const QString trimmed = pattern.trimmed();
    patterns << (trimmed == "*.*" ? QStringLiteral("*") : trimmed);
  }
  if (patterns.isEmpty()) patterns << "*";
  return QString::fromStdString(filter.text) + " (" + patterns.join(' ') + ")";
}

// Qt's own chooser (a desktop's native one has no such view): the size,
// type and date columns as wide as what they show, so none of them is cut,
// and the name column taking the rest of a chooser wide enough for the
// usual names (only a very long one is shortened in its middle).
void WidenColumns(QFileDialog& dialog) {
  constexpr int MIN_WIDTH_CHARS = 130;
  for (QTreeView* view : dialog.findChildren<QTreeView*>()) {
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
  }
  int width = MIN_WIDTH_CHARS * dialog.fontMetrics().averageCharWidth();
  if (const QScreen* screen = dialog.screen()) width = std::min(width, screen->availableGeometry().width());
  if (dialog.width() < width) dialog.resize(width, dialog.height());
}

} // namespace

Answer QtInteractions::MessageBox(QWidget* owner, const std::string& caption, const std::string& text,
                                  Buttons buttons) {
  std::vector<ButtonRow> rows;
  switch (buttons) {
  case Buttons::Ok:
    rows = {{QMessageBox::Ok, Answer::Ok}};
    break;
  case Buttons::OkCancel:
    rows = {{QMessageBox::Ok, Answer::Ok}, {QMessageBox::Cancel, Answer::Cancel}};
    break;
  case Buttons::YesNo:
    rows = {{QMessageBox::Yes, Answer::Yes}, {QMessageBox::No, Answer::No}};
    break;
  case Buttons::RetryCancel:
    rows = {{QMessageBox::Retry, Answer::Retry}, {QMessageBox::Cancel, Answer::Cancel}};
    break;
  }
  QMessageBox box(owner);
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  box.setTextFormat(Qt::PlainText);
  box.setIcon(QMessageBox::NoIcon);
  for (const ButtonRow& row : rows) box.addButton(row.button);
  box.setDefaultButton(rows.front().button);
  // Esc takes the cautious answer: the last button (Cancel, No) or the only one.
  box.setEscapeButton(rows.back().button);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (const ButtonRow& row : rows) {
    if (clicked == box.button(row.button)) return row.answer;
  }
  return rows.back().answer;
}

std::optional<std::string> QtInteractions::ChooseFile(QWidget* owner, const FileRequest& request) {
  QFileDialog dialog(owner, QString::fromStdString(request.title));
  dialog.setAcceptMode(request.save && !request.folder ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.folder                        ? QFileDialog::Directory
                     : request.must_exist && !request.save ? QFileDialog::ExistingFile
                                                           : QFileDialog::AnyFile);
  QFileDialog::Options options = QFileDialog::HideNameFilterDetails;
  if (request.folder) options |= QFileDialog::ShowDirsOnly;
  if (!request.overwrite_prompt) options |= QFileDialog::DontConfirmOverwrite;
  dialog.setOptions(options);
  WidenColumns(dialog);
  QStringList filters;
  for (const FileFilter& filter : request.filters) filters << NameFilter(filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.front());
  }
  if (!request.default_extension.empty()) {
    dialog.setDefaultSuffix(QString::fromStdString(request.default_extension));
  }
  if (!request.proposed_name.empty()) {
    const QString proposed = QFile::decodeName(request.proposed_name.c_str());
    const QFileInfo info(proposed);
    if (proposed.contains('/')) dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.fileName());
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return QFile::encodeName(chosen.front()).toStdString();
}

} // namespace platform

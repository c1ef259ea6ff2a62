#include "platform/qt_interactions.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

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

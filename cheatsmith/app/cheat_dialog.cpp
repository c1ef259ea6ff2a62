#include "cheatsmith/app/cheat_dialog.h"

#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "base/integer_text.h"
#include "cheatsmith/app/dialog_ids.h"
#include "cheatsmith/app/import_steps.h"
#include "cheatsmith/app/program_texts.h"
#include "cheatsmith/app/up_down_control.h"
#include "cheatsmith/core/messages.h"
#include "common/choose_file_name.h"
#include "platform/dialog_units.h"
#include "platform/fonts.h"

namespace cheatsmith {
namespace {

constexpr int DIALOG_WIDTH_UNITS = 147;
constexpr int DIALOG_HEIGHT_UNITS = 225;
constexpr int FONT_POINTS = 9;

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
QString PathText(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string PathBytes(const QString& text) { return QFile::encodeName(text).toStdString(); }

// The grid of the path rows and the block size row, in dialog units. Each
// label ends at one right edge, each field starts at one column and the
// browse buttons share a column, so the rows line up whatever the font.
constexpr int LABEL_LEFT = 6;
constexpr int LABEL_RIGHT = 37;
constexpr int FIELD_X = 41;
constexpr int FIELD_WIDTH = 81;
constexpr int BROWSE_X = 125;
constexpr int BROWSE_SIZE = 12;
constexpr int ROW_HEIGHT = 12;
// The rows of the input, output and icon paths and of the comment.
constexpr int INPUT_Y = 19;
constexpr int OUTPUT_Y = 43;
constexpr int ICON_Y = 67;
constexpr int COMMENT_Y = 91;
constexpr int BLOCK_Y = 123;
constexpr int BLOCK_FIELD_WIDTH = 13;
constexpr int SPIN_WIDTH = 9;

} // namespace

uint32_t ReadUnsignedField(const QString& text) {
  const base::Result<uint32_t> value = base::ParseInteger<uint32_t>(text.trimmed().toStdString());
  return value ? *value : 0;
}

CheatDialog::CheatDialog(Settings& settings, platform::Interactions& interactions, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_settings(settings), m_interactions(interactions) {
  setWindowTitle(Text(DIALOG_CAPTION_TEXT));
  setModal(true);
  QFont font = platform::JapaneseFont(false, FONT_POINTS);
  QStringList families = font.families();
  families.prepend(Text(DIALOG_FONT_NAME));
  font.setFamilies(families);
  setFont(font);
  // Measured in the font the dialog really shows, whichever family it
  // resolved to here.
  const platform::DialogUnits du(this->font());

  auto button = [&](int id, std::string_view text, QRect place) {
    auto* b = new QPushButton(Text(text), this);
    b->setObjectName(QString::number(id));
    // No button is pressed by Enter from elsewhere (keyPressEvent).
    b->setAutoDefault(false);
    b->setGeometry(place);
    return b;
  };
  auto edit = [&](int id, QRect place) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::number(id));
    e->setGeometry(place);
    return e;
  };
  auto check = [&](int id, std::string_view text, QRect place) {
    auto* c = new QCheckBox(Text(text), this);
    c->setObjectName(QString::number(id));
    c->setGeometry(place);
    return c;
  };
  // A label of a row: its text ends at the labels' right edge, centred on
  // the row's field. A font wider than the layout expects makes it grow to
  // the left rather than cut its text.
  auto label = [&](std::string_view text, int y, int height) {
    auto* l = new QLabel(Text(text), this);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const QRect place = du.Rect(LABEL_LEFT, y, LABEL_RIGHT - LABEL_LEFT, height);
    const int width = std::max(place.width(), l->sizeHint().width());
    const int left = std::max(0, place.right() + 1 - width);
    l->setGeometry(left, place.y(), place.right() + 1 - left, place.height());
  };
  auto path_field = [&](int id, int y) { return edit(id, du.Rect(FIELD_X, y, FIELD_WIDTH, ROW_HEIGHT)); };
  auto browse = [&](int id, int y) {
    return button(id, BROWSE_TEXT, du.Rect(BROWSE_X, y, BROWSE_SIZE, BROWSE_SIZE));
  };

  // In tab order, as the layout lists them.
  QPushButton* ok = button(IDC_OK, OK_TEXT, du.Rect(6, 195, 50, 14));
  QPushButton* cancel = button(IDC_CANCEL, CANCEL_TEXT, du.Rect(90, 195, 50, 14));
  m_spin = new UpDownControl(this);
  m_spin->setObjectName(QString::number(IDC_BLOCK_SPIN));
  m_spin->setGeometry(du.Rect(FIELD_X + BLOCK_FIELD_WIDTH, BLOCK_Y, SPIN_WIDTH, 13));
  m_input = path_field(IDC_INPUT, INPUT_Y);
  QPushButton* input_browse = browse(IDC_INPUT_BROWSE, INPUT_Y);
  label(IN_LABEL_TEXT, INPUT_Y, ROW_HEIGHT);
  m_output = path_field(IDC_OUTPUT, OUTPUT_Y);
  QPushButton* output_browse = browse(IDC_OUTPUT_BROWSE, OUTPUT_Y);
  label(OUT_LABEL_TEXT, OUTPUT_Y, ROW_HEIGHT);
  m_block_size = edit(IDC_BLOCK_SIZE, du.Rect(FIELD_X, BLOCK_Y, BLOCK_FIELD_WIDTH, 13));
  label(BLOCK_SIZE_LABEL_TEXT, BLOCK_Y, 13);
  m_nonheader = check(IDC_NONHEADER, NONHEADER_TEXT, du.Rect(13, 147, 54, 10));
  m_discompile = check(IDC_DISCOMPILE, DISCOMPILE_TEXT, du.Rect(13, 167, 56, 10));
  m_comment = path_field(IDC_COMMENT, COMMENT_Y);
  label(COMMENT_LABEL_TEXT, COMMENT_Y, ROW_HEIGHT);
  m_readonly = check(IDC_READONLY, READONLY_TEXT, du.Rect(77, 147, 54, 10));
  m_icon = path_field(IDC_ICON, ICON_Y);
  QPushButton* icon_browse = browse(IDC_ICON_BROWSE, ICON_Y);
  label(ICON_LABEL_TEXT, ICON_Y, ROW_HEIGHT);
  m_autosize = check(IDC_AUTOSIZE, AUTOSIZE_TEXT, du.Rect(77, 167, 40, 10));
  // Above the input row, ending where the browse buttons end.
  QPushButton* import = button(IDC_IMPORT, IMPORT_TEXT, du.Rect(BROWSE_X + BROWSE_SIZE - 45, 3, 45, 12));

  const QList<QWidget*> order = {ok,           cancel,        m_input,      input_browse,
                                 m_output,     output_browse, m_block_size, m_nonheader,
                                 m_discompile, m_comment,     m_readonly,   m_icon,
                                 icon_browse,  m_autosize,    import};
  for (qsizetype k = 1; k < order.size(); ++k) setTabOrder(order[k - 1], order[k]);

  connect(ok, &QPushButton::clicked, this, [this] {
    ReadFields();
    done(DIALOG_RESULT_RUN);
  });
  connect(cancel, &QPushButton::clicked, this, [this] { done(DIALOG_RESULT_END); });
  connect(input_browse, &QPushButton::clicked, this, [this] { Browse(IDC_INPUT_BROWSE); });
  connect(output_browse, &QPushButton::clicked, this, [this] { Browse(IDC_OUTPUT_BROWSE); });
  connect(icon_browse, &QPushButton::clicked, this, [this] { Browse(IDC_ICON_BROWSE); });
  connect(import, &QPushButton::clicked, this, [this] { Import(); });

  setFixedSize(du.X(DIALOG_WIDTH_UNITS), du.Y(DIALOG_HEIGHT_UNITS));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  Fill();
  // The first field of the tab order that takes text: the first keys a user
  // presses go into the input path, and none of them starts a run.
  m_input->setFocus();
}

QWidget* CheatDialog::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

void CheatDialog::reject() { done(DIALOG_RESULT_END); }

void CheatDialog::keyPressEvent(QKeyEvent* event) {
  // Enter presses the button that has the focus, as Space does, and nothing
  // else: in a field or on a check box it does not run the dialog.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (auto* button = qobject_cast<QPushButton*>(focusWidget())) button->click();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CheatDialog::Fill() {
  m_input->setText(PathText(m_settings.input_path));
  m_output->setText(PathText(m_settings.output_path));
  m_icon->setText(PathText(m_settings.icon_path));
  m_comment->setText(QString::fromStdString(m_settings.comment));
  m_nonheader->setChecked(m_settings.nonheader);
  m_discompile->setChecked(m_settings.discompile);
  m_readonly->setChecked(m_settings.readonly);
  m_autosize->setChecked(m_settings.autosize);
  m_spin->SetBuddy(m_block_size);
  m_spin->SetRange(1, static_cast<int>(MAX_CHOSEN_BLOCK_SIZE));
  m_spin->SetPosition(static_cast<int>(std::min<uint32_t>(m_settings.block_size, MAX_CHOSEN_BLOCK_SIZE)));
}

void CheatDialog::ReadFields() {
  m_settings.input_path = PathBytes(m_input->text());
  m_settings.output_path = PathBytes(m_output->text());
  m_settings.icon_path = PathBytes(m_icon->text());
  m_settings.comment = m_comment->text().toStdString();
  m_settings.nonheader = m_nonheader->isChecked();
  m_settings.discompile = m_discompile->isChecked();
  m_settings.readonly = m_readonly->isChecked();
  m_settings.block_size = ReadUnsignedField(m_block_size->text());
  m_settings.autosize = m_autosize->isChecked();
  if (m_settings.autosize) m_settings.block_size = MAX_CHOSEN_BLOCK_SIZE;
}

void CheatDialog::Browse(int id) {
  struct Target {
    std::string_view title;
    std::string* setting;
    QLineEdit* field;
    uint32_t flags;
    bool save;
  };
  const Target target =
      id == IDC_INPUT_BROWSE
          ? Target{INFILE_TITLE, &m_settings.input_path, m_input, common::CHOOSE_MUST_EXIST, false}
      : id == IDC_OUTPUT_BROWSE
          ? Target{OUTFILE_TITLE, &m_settings.output_path, m_output, common::CHOOSE_ASK_OVERWRITE, true}
          : Target{BMPFILE_TITLE, &m_settings.icon_path, m_icon, common::CHOOSE_MUST_EXIST, false};
  common::ChooseFileName(m_interactions, this, target.title, {}, nullptr, *target.setting, {}, target.flags,
                         target.save);
  target.field->setText(PathText(*target.setting));
}

void CheatDialog::Import() {
  std::string source;
  if (!common::ChooseFileName(m_interactions, this, IMPORT_TITLE, {}, nullptr, source, {},
                              common::CHOOSE_MUST_EXIST, false)) {
    return;
  }
  const ImportOutcome outcome = ImportForDialog(source);
  if (outcome.ok) {
    m_settings.input_path = outcome.list_path;
    m_input->setText(PathText(outcome.list_path));
  }
  const std::string text =
      outcome.ok ? outcome.message + "\ncode list written to " + outcome.list_path : outcome.message;
  m_interactions.MessageBox(this, std::string(CAPTION_TEXT), text, platform::Buttons::Ok);
}

} // namespace cheatsmith

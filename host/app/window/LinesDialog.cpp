/*
 * Shows a list of strings as one read-only text, joined by line breaks, and replaces it whole on
 * each SetLines or Refresh.
 */
#include "LinesDialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace NolvekHost
{

CLinesDialog::CLinesDialog(const QString& strTitle, const QStringList& listLines, QWidget* pParent)
    : QDialog(pParent)
{
    setWindowTitle(strTitle);
    auto* pLayout = new QVBoxLayout(this);
    m_pText = new QPlainTextEdit(this);
    m_pText->setReadOnly(true);
    m_pText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    pLayout->addWidget(m_pText);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The action role keeps the dialog open on a click; the button stays hidden until SetReader
    // gets a reader.
    m_pRefresh = pButtons->addButton(tr("Refresh"), QDialogButtonBox::ActionRole);
    m_pRefresh->hide();
    connect(m_pRefresh, &QPushButton::clicked, this, &CLinesDialog::Refresh);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CLinesDialog::reject);
    pLayout->addWidget(pButtons);
    resize(760, 420);
    SetLines(listLines);
}

CLinesDialog::~CLinesDialog() = default;

void CLinesDialog::SetLines(const QStringList& listLines)
{
    m_pText->setPlainText(listLines.join(QLatin1Char('\n')));
}

// Splits the shown text again. Splitting an empty text would give one empty line, so that case
// returns an empty list.
QStringList CLinesDialog::Lines() const
{
    const QString strText = m_pText->toPlainText();
    return strText.isEmpty() ? QStringList() : strText.split(QLatin1Char('\n'));
}

void CLinesDialog::SetReader(Reader fnRead)
{
    m_fnRead = std::move(fnRead);
    m_pRefresh->setVisible(static_cast<bool>(m_fnRead));
}

void CLinesDialog::Refresh()
{
    // The slot is public and can be called without a reader; the text then stays as it is.
    if (m_fnRead)
        SetLines(m_fnRead());
}

} // namespace NolvekHost

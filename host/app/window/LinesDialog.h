#pragma once
// CLinesDialog shows lines of text for the user to read, one per line, in a fixed-width font: a
// panel's connection timeline, an event log a panel delivered. With a reader it also offers
// "Refresh", which shows what the reader answers now.
//
//   auto* pDialog = new CLinesDialog(tr("Connection timeline of Home"), listLines, this);
//   pDialog->SetReader([&] { return ReadTimeline(); });
//   pDialog->setAttribute(Qt::WA_DeleteOnClose);
//   pDialog->show();
//
// Thread rules: a dialog: the user-interface thread only; the reader is called there.

#include <QDialog>
#include <QStringList>

#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace NolvekHost
{

class CLinesDialog : public QDialog
{
    Q_OBJECT

public:
    using Reader = std::function<QStringList()>;

    CLinesDialog(const QString& strTitle, const QStringList& listLines, QWidget* pParent = nullptr);
    ~CLinesDialog() override;

    void SetLines(const QStringList& listLines);
    void SetReader(Reader fnRead);
    QStringList Lines() const;

public slots:
    void Refresh();

private:
    QPlainTextEdit* m_pText = nullptr;
    QPushButton* m_pRefresh = nullptr;
    Reader m_fnRead;
};

} // namespace NolvekHost

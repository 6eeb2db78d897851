/*
 * Builds the page as nested boxes: the page holds widget_2, which stacks a header (title above
 * tool bar) over the table; the header keeps its height and the table takes the rest. setupUi must
 * run once before any member is used, and it makes the containers before what goes into them,
 * since later steps use pointers set earlier. The model, the connections and the button states are
 * set by the page afterwards. Qt's parent tree owns the widgets, so this class deletes nothing.
 */
#pragma once
// The management page's form: title, tool bar (add, modify, remove, the mode switch, the search
// field) and the panel table, laid out on the page, with their texts (translation context
// "CCorvaneDeviceMgr").
//
// Thread rules: widgets: the user-interface thread only.

#include "TableViewWithStatus.h"

#include <NolvekGUIToolkit/FilterLineEdit.h>
#include <NolvekGUIToolkit/ToolPushButton.h>

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace CorvaneDevicePlugin
{

class CCorvaneDeviceMgrForm
{
public:
    QVBoxLayout* verticalLayout_3 = nullptr;
    QWidget* widget_2 = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label = nullptr;
    QFrame* frame = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    NolvekGUIToolkit::CToolPushButton* m_pBtnAdd = nullptr;
    NolvekGUIToolkit::CToolPushButton* m_pBtnModify = nullptr;
    NolvekGUIToolkit::CToolPushButton* m_pBtnDel = nullptr;
    // Switches between arming and operating mode; after setupUi the page replaces its text with a
    // mode name and hides it.
    NolvekGUIToolkit::CToolPushButton* m_pBtn_Connect = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    NolvekGUIToolkit::CFilterLineEdit* m_pLineEditSearch = nullptr;
    CTableViewWithStatus* m_pTableViewCorvaneDevice = nullptr;

    void setupUi(QFrame* pPage)
    {
        if (pPage->objectName().isEmpty())
            pPage->setObjectName(QStringLiteral("CCorvaneDeviceMgr"));
        pPage->resize(1092, 580);
        pPage->setFrameShape(QFrame::NoFrame);
        pPage->setFrameShadow(QFrame::Plain);
        pPage->setLineWidth(0);

        verticalLayout_3 = new QVBoxLayout(pPage);
        verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
        verticalLayout_3->setSpacing(6);
        verticalLayout_3->setContentsMargins(0, 0, 0, 0);
        widget_2 = new QWidget(pPage);
        widget_2->setObjectName(QStringLiteral("widget_2"));
        // The selector needs the object name set just above, and keeps the border image off the
        // child widgets.
        widget_2->setStyleSheet(
            QStringLiteral("QWidget#widget_2\n{\n\tborder-image:url(:/Nolvek/Tree/Images/Public/Control/Tree/"
                           "TreeBgExA.png) 34 5 16 5;\n\tborder-width:34 5 16 5;\n}"));
        verticalLayout_2 = new QVBoxLayout(widget_2);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        verticalLayout_2->setSpacing(0);
        verticalLayout_2->setContentsMargins(0, 0, 0, 0);
        // Made without a parent: addLayout below gives it to verticalLayout_2, while its label and
        // frame are children of widget_2 from the start.
        verticalLayout = new QVBoxLayout();
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(6);
        // A negative margin counts as not set, so the right and bottom sides keep the layout's
        // default; only left (6) and top (0) are fixed here.
        const int iDefault = -1;
        verticalLayout->setContentsMargins(6, 0, iDefault, iDefault);

        label = new QLabel(widget_2);
        label->setObjectName(QStringLiteral("label"));
        label->setMinimumSize(QSize(0, 30));
        label->setMaximumSize(QSize(304, 30));
        verticalLayout->addWidget(label);

        frame = new QFrame(widget_2);
        frame->setObjectName(QStringLiteral("frame"));
        frame->setMinimumSize(QSize(0, 34));
        // Equal minimum and maximum heights pin the tool bar at 34 pixels; 16777215 is Qt's
        // largest widget size, so the width is unlimited. With the title's 30 and the spacing of
        // 6, title and tool bar take 70 pixels.
        frame->setMaximumSize(QSize(16777215, 34));
        frame->setStyleSheet(QString());
        horizontalLayout = new QHBoxLayout(frame);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(6);
        horizontalLayout->setContentsMargins(0, 0, 5, 0);
        // ToolButton appends to horizontalLayout, so that must exist by now, and the call order is
        // the order from left to right.
        m_pBtnAdd = ToolButton(frame, "m_pBtnAdd", ":/Nolvek/Icon/Images/Public/Icon/Add.png");
        m_pBtnModify = ToolButton(frame, "m_pBtnModify", ":/Nolvek/Icon/Images/Public/Icon/Edit.png");
        m_pBtnDel = ToolButton(frame, "m_pBtnDel", ":/Nolvek/Icon/Images/Public/Icon/Delete.png");
        m_pBtn_Connect = ToolButton(frame, "m_pBtn_Connect", ":/Nolvek/Icon/Images/Public/Icon/Status.png");
        // Takes the spare width, which pushes the search field to the right end.
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer);
        m_pLineEditSearch = new NolvekGUIToolkit::CFilterLineEdit(frame);
        m_pLineEditSearch->setObjectName(QStringLiteral("m_pLineEditSearch"));
        m_pLineEditSearch->setMinimumSize(QSize(150, 24));
        m_pLineEditSearch->setMaximumSize(QSize(250, 24));
        horizontalLayout->addWidget(m_pLineEditSearch);
        verticalLayout->addWidget(frame);
        verticalLayout_2->addLayout(verticalLayout);

        m_pTableViewCorvaneDevice = new CTableViewWithStatus(widget_2);
        m_pTableViewCorvaneDevice->setObjectName(QStringLiteral("m_pTableViewCorvaneDevice"));
        m_pTableViewCorvaneDevice->setMouseTracking(true);
        m_pTableViewCorvaneDevice->setAcceptDrops(true);
        verticalLayout_2->addWidget(m_pTableViewCorvaneDevice);
        verticalLayout_3->addWidget(widget_2);

        // The mode button is not named in this chain; the page hides it in its constructor.
        QWidget::setTabOrder(m_pBtnAdd, m_pBtnModify);
        QWidget::setTabOrder(m_pBtnModify, m_pBtnDel);
        QWidget::setTabOrder(m_pBtnDel, m_pLineEditSearch);
        QWidget::setTabOrder(m_pLineEditSearch, m_pTableViewCorvaneDevice);

        retranslateUi(pPage);
    }

    // Puts back the plain title and mode text. The page writes the panel count and the mode in
    // force over them after setupUi, so a later call has to be followed by both again.
    void retranslateUi(QFrame* pPage)
    {
        pPage->setWindowTitle(QCoreApplication::translate("CCorvaneDeviceMgr", "Device management"));
        label->setText(QCoreApplication::translate("CCorvaneDeviceMgr", "Management device"));
        m_pBtnAdd->setText(QCoreApplication::translate("CCorvaneDeviceMgr", "Add device"));
        m_pBtnModify->setText(QCoreApplication::translate("CCorvaneDeviceMgr", "Modify"));
        m_pBtnDel->setText(QCoreApplication::translate("CCorvaneDeviceMgr", "Remove"));
        m_pBtn_Connect->setText(QCoreApplication::translate("CCorvaneDeviceMgr", "Operating Mode"));
    }

private:
    NolvekGUIToolkit::CToolPushButton* ToolButton(QFrame* pFrame, const char* szName, const char* szIcon)
    {
        auto* pButton = new NolvekGUIToolkit::CToolPushButton(pFrame);
        pButton->setObjectName(QLatin1String(szName));
        pButton->setMinimumSize(QSize(0, 24));
        QIcon icon;
        // Only the normal state gets a picture; Qt derives the greyed one shown when the page
        // disables the button.
        icon.addFile(QLatin1String(szIcon), QSize(), QIcon::Normal, QIcon::Off);
        pButton->setIcon(icon);
        horizontalLayout->addWidget(pButton);
        return pButton;
    }
};

} // namespace CorvaneDevicePlugin

#pragma once

#include "controls/DBCtrls.h"
#include "controls/DBGridEx.h"
#include "controls/ReportDispatch.h"
#include "controls/StrGridEx.h"
#include "controls/uPrevBox.h"
#include "core/services/MasterServices.h"
#include "masters/MasterScreens.h"
#include "masters/uMtEmployee.h"
#include "masters/uMtEmployeeWage.h"
#include "platform/IniFile.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "shell/uAMain.h"
#include "support/PdfText.h"
#include "support/PrintTestSupport.h"
#include "support/ShopFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QApplication>
#include <QTabWidget>

// The employee ledger hosted by a real main window on a shop database, with
// a second session standing for another PC.
class EmployeeFixture : public ShopFixture
{
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        m_factories = masterScreens();
        m_dataIni = IniSettings;
        IniSettings = nullptr; // the main window opens the settings file of its own
        new TfmAMain;
        registerMasterScreens();
        fmAMain->eMtEmployeeExecute();
        screen = fmMtEmployeeForm;
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(fmAMain->CurrentForm(), screen);
    }

    void TearDown() override
    {
        delete fmPrevBox;
        fmPrevBox = nullptr;
        delete fmAMain;
        IniSettings = m_dataIni;
        masterScreens() = m_factories;
        ReportDispatch::unregisterAll();
        ShopFixture::TearDown();
    }

    // The screen as it is shown: settings, lists and the employee list.
    void show() { screen->FormShow(); }

    // The ledger opened from the menu in a shown, active 1280x800 window.
    void showLedgerWindow()
    {
        fmAMain->resize(1280, 800);
        fmAMain->show();
        fmAMain->eMtEmployeeExecute();
        QApplication::setActiveWindow(fmAMain);
    }

    QString panel(int n) const { return fmAMain->panelText(n); }
    DbQuery &emp() { return *screen->tbEmployee; }

    // Chooses 退職 with the given 退職日 for the employee of code and saves,
    // answering OK to a box.
    bool retireAndSave(const QString &code, const QDate &leavingDay)
    {
        EXPECT_TRUE(emp().locate(QStringLiteral("Code"), code));
        screen->DBRadioGroup1->button(2)->click();
        screen->DateTimePicker4->setDate(leavingDay);
        m_responder->clear();
        m_responder->answer(Dialogs::mrOk);
        return screen->SaveEmployee();
    }
    QString field(const char *name) const
    {
        const DbField *f = screen->tbEmployee->findField(QString::fromLatin1(name));
        return f && !f->isNull() ? f->asString() : QString();
    }
    void setField(const char *name, const QVariant &value)
    {
        ASSERT_TRUE(screen->dsEmployee->Edit());
        screen->tbEmployee->fieldByName(QString::fromLatin1(name))->setValue(value);
    }
    QVariant stored(const QString &sql, const QVariantList &values = {}) { return scalarWith(sql, values); }
    int count(const QString &table, const QString &code)
    {
        return scalarWith(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE Code = ?"), {code})
            .toInt();
    }
    // Types a wage cell as the in-place editor hands it over.
    void typeWage(int col, int row, const QString &text)
    {
        TStrGridEx *g = screen->SalaryGrid;
        if (g->RowCount() <= row)
            g->setRowCount(row + 1);
        g->setRow(row);
        QString before = g->Cells(col, row);
        if (g->OnGetEditText)
            g->OnGetEditText(g, col, row, before);
        g->SetEditText(col, row, text);
    }
    TfmPrevBox *previewBox()
    {
        if (!fmPrevBox)
            fmPrevBox = new TfmPrevBox;
        return fmPrevBox;
    }

    TfmMtEmployee *screen = nullptr;
    MasterScreenFactories m_factories;
    TMemIniFile *m_dataIni = nullptr;
};

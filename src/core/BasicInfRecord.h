#pragma once

#include <QDate>
#include <QString>

// The shop-wide settings: one field per column of table BasicInf, in the
// table's column order, each initialised to the column's table default (what
// a freshly created row holds; columns without a default start as 0, False or
// an empty text, as a NULL column is read). The record is a plain value: the
// time and wage arithmetic takes a copy of it, so one computation never sees
// settings change half-way.
//
// Types follow the columns: SMALLINT and INTEGER become int, FLOAT double,
// BOOLEAN bool, VARCHAR QString, DATE QDate. Colours are Windows colour values
// (red in the low byte) held as int. `worksch`, the 120-byte time-class grid,
// is held as a slot list: its bytes as decimal numbers, each followed by a
// comma; a NULL column is an empty text.
struct TBasicInf
{
    QString dbName = QStringLiteral("Zavurad");
    QString Version = QStringLiteral("400");
    QString StoreNo;
    QString StoreName;
    QString UserName;
    QString ComputerName;
    QDate UpDate; // the table default is the creation date; a record starts without one
    int Starttime = 8;
    bool Later = false;
    int SimeMonth = 1;
    int SimeMode = 0;
    int SimeDate = 5;
    int Printarea = 1;
    int StaffSort = 1;
    bool Fixwage = false;
    QString Allo1 = QStringLiteral("時間１");
    QString Allo2 = QStringLiteral("時間２");
    QString Allo3 = QStringLiteral("時間３");
    QString Allo4 = QStringLiteral("時間４");
    QString SubAllo1;
    QString SubAllo2;
    QString SubAllo3;
    QString SubAllo4;
    QString SubAllo5;
    int EmplTime = 0;
    QString worksch;
    int Hayade = 1;
    int InTime = 1;
    int KRound1 = 1;
    int OutTime = 1;
    int KRound2 = 1;
    bool JituTimeFlg = false;
    bool yondakoku = false;
    int Kyukei = 1;
    int KRound3 = 1;
    bool AutoBTime = false;
    int hours0 = 0;
    int hours1 = 0;
    int hours2 = 45;
    int hours3 = 60;
    double ZRate = 1.25;
    double SRate = 0.25;
    bool HoliPrem = false;
    double WarimasiRate = 1.35;
    bool HoliWariFlg = false;
    int BeamEnd = 0;
    double UsuaTime = 8.0;
    double BTimeRate = 1;
    QString Password;
    bool Lock_01 = false;
    bool Lock_02 = false;
    bool Lock_03 = false;
    bool Lock_04 = false;
    bool Lock_05 = false;
    bool Lock_06 = false;
    bool Lock_07 = false;
    bool Lock_08 = false;
    bool Lock_09 = false;
    bool Lock_10 = false;
    double Rate1 = 0;
    double Rate2 = 0;
    double Rate3 = 0;
    double Rate4 = 0;
    double Rate5 = 0;
    int YosokuKikan = 0;
    int ShFontColor = 0;
    int ShBackColor = 16777215;
    QString ShiftNoName = QStringLiteral("-");
    int ShNoFontColor = 0;
    int ShNoBackColor = 16777215;
    bool NikinFlg = false;
    bool BTimeFlg = false;
    QString FreeChar0 = QStringLiteral("*");
    QString FreeChar1;
    double FreeFloat0 = 0;
    double FreeFloat1 = 0;
    int FreeInt0 = 0;
    int FreeInt1 = 0;
    bool FreeBool0 = false;
    bool FreeBool1 = false;
};

#include "module/programs/rovi18/Rovi18CF.h"

#include "module/boundary/AppServerContract.h"
#include "platform/sys/CodePage.h"
#include "platform/ui/AlignLayout.h"

#include <QTabBar>
#include "platform/variant/Dispatch.h"

namespace corvane {

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QFrame* Panel(QWidget* parent, const char* name, ui::TAlign align, int height) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setGeometry(0, 0, 10, height);
    ui::SetAlign(panel, align);
    return panel;
}

template <typename Edit>
Edit* CaptionedEdit(QWidget* page, const char* name, const char* caption, data::DataSource* source,
                    const char* field, QRect bounds) {
    auto* edit = new Edit(page);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(bounds);
    edit->SetDataSource(source);
    edit->SetDataField(QString::fromLatin1(field));
    edit->SetCaption(U(caption));
    return edit;
}

} // namespace

TfrmRovi18::TfrmRovi18(QWidget* parent)
    : TfrmRadical([](QObject* owner, IDataModuleOwner* window) { return new TdmRovi18(owner, window); }, parent) {
    setObjectName(QStringLiteral("frmRovi18"));
    m_versionStamp = "20010723--2.1.1.0";
    resize(780, 560);

    pnlHead = Panel(this, "pnlHead", ui::TAlign::alTop, 34);
    pnlHead->hide();

    pgHead = new controls::TExtPageControl(this);
    pgHead->setObjectName(QStringLiteral("pgHead"));
    pgHead->setGeometry(0, 34, 10, 150);
    pgHead->setFocusPolicy(Qt::NoFocus);
    tbsHead1 = new controls::TTabSheet(pgHead, QStringLiteral("tbsHead1"), U("详细字段"));
    tbsUDF = new controls::TTabSheet(pgHead, QStringLiteral("tbsUDF"), U("自定义信息"));
    tbsBrowse = new controls::TTabSheet(pgHead, QStringLiteral("tbsBrowse"), U("信息浏览"));
    tbsUDF->SetTabVisible(false);
    ui::SetAlign(pgHead, ui::TAlign::alTop);

    edNA001 = CaptionedEdit<controls::TKtDBEdit>(tbsHead1, "edNA001", "身份别", &dm().dsMain, "NA001",
                                                 QRect(90, 14, 60, 22));
    edNA002 = CaptionedEdit<controls::TKtDBEdit>(tbsHead1, "edNA002", "身份名称", &dm().dsMain, "NA002",
                                                 QRect(90, 44, 160, 22));
    edNA003 = CaptionedEdit<controls::TKtBtnDBEdit>(tbsHead1, "edNA003", "备注", &dm().dsMain, "NA003",
                                                    QRect(90, 74, 420, 22));
    edNA003->setToolTip(U("[F2]常用语开窗"));
    edNA003->SetButtonHint(U("常用语开窗"));

    gdHead = new controls::TFDBGrid(tbsBrowse);
    gdHead->setObjectName(QStringLiteral("gdHead"));
    gdHead->SetReadOnly(true);
    gdHead->SetMultiSelect(true);
    gdHead->SetTitleButtons(true);
    gdHead->SetColor(QColor(251, 255, 236));
    gdHead->SetDataSource(&dm().dsMain);
    ui::SetAlign(gdHead, ui::TAlign::alClient);

    pnlFoot = Panel(this, "pnlFoot", ui::TAlign::alBottom, 25);
    pnlFoot->hide();

    pgBody = new controls::TExtPageControl(this);
    pgBody->setObjectName(QStringLiteral("pgBody"));
    pgBody->setFocusPolicy(Qt::NoFocus);
    tbsBody1 = new controls::TTabSheet(pgBody, QStringLiteral("tbsBody1"), QString());
    // The one line page shows without a tab: the tab bar goes, the page stays current.
    pgBody->tabBar()->hide();
    ui::SetAlign(pgBody, ui::TAlign::alClient);

    gdBody1 = new controls::TFDBGrid(tbsBody1);
    gdBody1->setObjectName(QStringLiteral("gdBody1"));
    gdBody1->SetColor(QColor(251, 255, 236));
    gdBody1->SetDataSource(&dm().dsBody1);
    ui::SetAlign(gdBody1, ui::TAlign::alClient);
}

TfrmRovi18::~TfrmRovi18() = default;

TMT_Doc& TfrmRovi18::GetLayoutDoc() {
    if (!m_layoutDoc) {
        std::string text;
        if (dm().AppServer.IsDispatch()) {
            std::vector<Arg> args{Arg(Variant(Broker().CompanyID)), Arg(Variant(Broker().ProgramID))};
            text = VarToStr(dm().AppServer.Call(contract::appserver::GetFormat, std::move(args)));
        }
        // The server keeps the document in code page 936.
        text = codepage::Convert(text, "936", UICodePage() == "950" ? "936" : UICodePage());
        m_layoutDoc = LayoutDocFromText(text, KtConverter);
    }
    return *m_layoutDoc;
}

void TfrmRovi18::ApplyLayout() {
    TMT_Doc& doc = GetLayoutDoc();
    doc.ApplyToForm(this);
    doc.ApplyToGrid(gdHead, "gdHead");
    doc.ApplyToGrid(gdBody1, "gdBody1");
}

void TfrmRovi18::AfterShow() {
    TfrmRadical::AfterShow();
    if (!m_layoutApplied) {
        m_layoutApplied = true;
        ApplyLayout();
    }
}

IProgramWindow* NewRovi18Window() { return new TfrmRovi18(); }

} // namespace corvane

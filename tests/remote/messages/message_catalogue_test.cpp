// The message catalogue as a whole: the sent classes and their wait flags, the names without a
// class, and the totals of the whole protocol.
#include "remote/messages/message_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct SentRow {
    uint16_t code;
    const char* name;
    bool waits;
    bool named;
};

// Every class the client sends, with the wait flag its sender passes.
const SentRow kSent[] = {
    {0x0001, "ZR_ACTION", true, true},
    {0x801C, "ZR_BROWSEMARKCLICK", true, true},
    {0x801F, "ZR_CHANGE", true, true},
    {0x8020, "ZR_CHANGEMES", true, true},
    {0x8021, "ZR_CLICK", true, true},
    {0x8052, "ZR_DBLCLICK", true, true},
    {0x805C, "ZR_EXECINSERVER", true, true},
    {0x805D, "ZR_EXECUTEACTION", true, true},
    {0x805F, "ZR_F3PRESSED", true, true},
    {0x8060, "ZR_FOCUSCHANGED", true, true},
    {0x8061, "ZR_FOLDERCHANGE", true, true},
    {0x8064, "ZR_FORMSTART", true, true},
    {0x806B, "ZR_GETDADDEL", true, true},
    {0x806C, "ZR_GETDADOSEDIT", true, true},
    {0x808B, "ZR_HELP", true, true},
    {0x00A6, "ZR_MOUSEDOWN", true, true},
    {0x80B7, "ZR_REQUESTRMTDIR", true, true},
    {0x80B8, "ZR_REQUESTRMTFILES", true, true},
    {0x80FA, "ZR_SYSCLOSE", true, true},
    {0x8100, "ZR_TCBROWSEBOTTOM", true, true},
    {0x8105, "ZR_TCBROWSEEDIT", true, true},
    {0x810C, "ZR_TCBROWSEGOPOSITION", true, true},
    {0x8110, "ZR_TCBROWSELINEDOWN", true, true},
    {0x8112, "ZR_TCBROWSELINEUP", true, true},
    {0x8113, "ZR_TCBROWSEPAGEDOWN", true, true},
    {0x8114, "ZR_TCBROWSEPAGEUP", true, true},
    {0x8115, "ZR_TCBROWSEROWSELECTED", true, true},
    {0x811D, "ZR_TCBROWSETOP", true, true},
    {0x0127, "ZR_TREECHANGED", true, true},
    {0x0129, "ZR_TREEGETCURRENTNODEID", true, true},
    {0x8130, "ZR_TREEUPDATENODE", true, true},
    {0x0134, "ZR_UNDOSERVERVALUE", true, true},
    {0x0136, "ZR_UPDATESERVERVALUE", true, true},
    {0x0137, "ZR_VALID", true, true},
    {0x8171, "ZR_SETKEYPRESSED", true, true},
    {0x01DC, "ZR_PULSESERVER", true, true},
    {0x0208, "ZR_UPDATEGETSERVERVALUE", false, true},
    {0x8219, "ZR_SYNCRLTLOGO", true, true},
    {0x821B, "ZR_TABCHANGEOPTION", true, true},
    {0x822B, "ZR_CLICKWORKTIME", true, true},
    {0x8232, "ZR_CLICK_2", true, true},
    {0x8234, "ZR_TCBROWSEHEADERCLICKED", true, true},
    {0x8237, "ZR_WORKSPACECLOSE", false, true},
    {0x8239, "ZR_WORKSPACEFOLDERCHANGECAPTION", false, true},
    {0x823E, "ZR_REMOTESTARTED", true, true},
    {0x8263, "ZR_PRTSCROLLBUTONCLICK", true, true},
    {0x0272, "ZR_UPDATESERVERCOORDS", false, true},
    {0x8278, "ZR_MDISESSIONS_REMOVE", true, true},
    {0x837F, "ZR_TOOLBOXCHANGEGROUP", true, true},
    {0x03B4, "ZR_SLIDERCHANGE", true, true},
    {0x03B5, "ZR_SPINBOXCHANGE", true, true},
    {0x03D2, "ZR_MULTIBTNCLICKED", true, true},
    {0x83DA, "ZR_GUICOMMAND_EVENT_RUN", true, true},
    {0x83FA, "ZR_LISTBOXEX_CHANGEDITEM", true, true},
    {0x83FB, "ZR_LISTBOXEX_DBLCLICKITEM", true, true},
    {0x041A, "ZR_PPLCLICK", true, true},
    {0x041B, "ZR_PPRCLICK", true, true},
    {0x041D, "ZR_ABSMOUSEDOWN", true, true},
    {0x0425, "ZR_WNDDOCKCHANGE", true, true},
    {0x0426, "ZR_WNDDOCKEND", true, true},
    {0x0439, "ZR_TGRIDHEADERCLICKED", true, true},
    {0x0456, "ZR_KEYPRESSED", true, true},
    {0x0465, "ZR_TRACKMENUCLICKED", true, true},
    {0x0469, "ZR_SYSTEMTRAYMSGCLICKED", true, true},
    {0x0479, "ZR_SENDPINGINFO", true, true},
    {0x0480, "ZR_TGRIDROWLCLICK", true, true},
    {0x84C3, "ZR_TTREECAPCHANG", true, true},
    {0x84C4, "ZR_TTREENODEDROP", true, true},
    {0x84C5, "ZR_TWINHASFOCUS", true, true},
    {0x84C6, "ZR_TWINSTATE", true, true},
    {0x84C7, "ZR_TGRIDMTMOVE", true, true},
    {0x84C8, "ZR_TGRIDCOLPOSCHANGED", true, true},
    {0x84C9, "ZR_TGRIDVISIBLEROWS", true, true},
    {0x8A8C, "ZR_RMTUPD_DIRINFO", true, false},
    {0xA19D, "ZR_TMISRVSETSELECTED", false, true},
};

std::vector<MessageCatalogueEntry> entriesOf(MessageKind kind)
{
    std::vector<MessageCatalogueEntry> out;
    for (const auto& e : messageCatalogue()) {
        if (e.kind == kind)
            out.push_back(e);
    }
    return out;
}

const MessageCatalogueEntry* findCode(uint16_t code)
{
    for (const auto& e : messageCatalogue()) {
        if (e.code == code)
            return &e;
    }
    return nullptr;
}

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

int groupSize(const char* topic)
{
    for (const auto& g : messageCatalogueGroups()) {
        if (std::strcmp(g.topic, topic) == 0)
            return g.classes;
    }
    return -1;
}

TEST(MessageCatalogue, SentClassesAndTheirWaitFlags)
{
    const auto sent = entriesOf(MessageKind::Send);
    ASSERT_EQ(sent.size(), std::size(kSent));
    std::map<uint16_t, MessageCatalogueEntry> byCode;
    for (const auto& e : sent)
        byCode.emplace(e.code, e);
    for (const auto& row : kSent) {
        SCOPED_TRACE(row.name);
        auto it = byCode.find(row.code);
        ASSERT_NE(it, byCode.end());
        EXPECT_STREQ(it->second.name, row.name);
        EXPECT_EQ(it->second.waits, row.waits);
        EXPECT_EQ(it->second.named, row.named);
        EXPECT_FALSE(it->second.answers);
    }

    // The wait flag is the class's own: it does not follow BIT_COMMIT.
    int noFlag = 0, commit = 0, waitWithoutCommit = 0, commitWithoutWait = 0;
    for (const auto& e : sent) {
        const bool hasCommit = (e.code & BIT_COMMIT) != 0;
        EXPECT_EQ(e.code & BIT_END, 0) << e.name;
        (hasCommit ? commit : noFlag)++;
        if (e.waits && !hasCommit)
            ++waitWithoutCommit;
        if (!e.waits && hasCommit)
            ++commitWithoutWait;
    }
    EXPECT_EQ(noFlag, 24);
    EXPECT_EQ(commit, 51);
    EXPECT_EQ(waitWithoutCommit, 22);
    EXPECT_EQ(commitWithoutWait, 3);
}

TEST(MessageCatalogue, SentGroupsAndFields)
{
    EXPECT_EQ(groupSize("events"), 58);
    EXPECT_EQ(groupSize("sent"), 17);
    std::map<std::string, int> perGroup;
    for (const auto& e : entriesOf(MessageKind::Send))
        ++perGroup[e.group];
    EXPECT_EQ(perGroup["events"], 58);
    EXPECT_EQ(perGroup["sent"], 17);

    // A few shapes that hooks and the session thread depend on.
    const std::pair<uint16_t, std::pair<int, int>> shapes[] = {
        {ZR_REMOTESTARTED | BIT_COMMIT, {12, 0}},
        {ZR_GETDADOSEDIT | BIT_COMMIT, {7, 0}},
        {ZR_UPDATESERVERCOORDS, {6, 0}},
        {ZR_PPLCLICK, {8, 0}},
        {ZR_GUICOMMAND_EVENT_RUN | BIT_COMMIT, {3, 1}},
        {ZR_FOLDERCHANGE | BIT_COMMIT, {1, 1}},
        {ZR_PULSESERVER, {0, 1}},
        {ZR_RMTUPD_DIRINFO | BIT_COMMIT, {2, 1}},
        {ZR_ACTION, {0, 0}},
    };
    for (const auto& [code, fields] : shapes) {
        const auto* e = findCode(code);
        ASSERT_NE(e, nullptr) << code;
        EXPECT_EQ(e->requestFields, fields.first) << e->name;
        EXPECT_EQ(e->answerFields, fields.second) << e->name;
    }
}

TEST(MessageCatalogue, NamesWithoutClass)
{
    const auto names = entriesOf(MessageKind::NameOnly);
    EXPECT_EQ(names.size(), 191u);
    int dbg = 0, log = 0, dg = 0;
    for (const auto& e : names) {
        dbg += startsWith(e.name, "ZR_DBG");
        log += startsWith(e.name, "ZR_LOG");
        dg += startsWith(e.name, "ZR_DG");
    }
    EXPECT_EQ(dbg, 74);
    EXPECT_EQ(log, 7);
    EXPECT_EQ(dg, 14);
    // Every flag combination that has BIT_END is among them.
    std::set<uint16_t> withEnd;
    for (const auto& e : messageCatalogue()) {
        if (e.code & BIT_END)
            withEnd.insert(e.code);
    }
    EXPECT_EQ(withEnd, (std::set<uint16_t>{0x413A, 0xC146, 0xC166, 0xC16E}));
}

TEST(MessageCatalogue, SortedAndUnique)
{
    const auto all = messageCatalogue();
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_LT(all[i - 1].code, all[i].code) << all[i].name;
    std::map<int, std::string> byOperation;
    for (const auto& e : all) {
        auto [it, inserted] = byOperation.emplace(e.code & 0x3FFF, e.name);
        EXPECT_EQ(it->second, e.name) << "operation " << (e.code & 0x3FFF);
    }
}

// Each group of received messages: its number of classes and, by name without the "ZR_" prefix,
// the classes that answer with BIT_COMMIT in their code, those that answer without it, and those
// whose code carries BIT_COMMIT but that answer nothing.
struct GroupRow {
    const char* topic;
    int classes;
    const char* answersWithCommit;
    const char* answersWithoutCommit;
    const char* commitWithoutAnswer;
};

const GroupRow kGroups[] = {
    {"session_windows", 35,
     "FORMACTIVATE GETWHANDLE MESSAGEBOX SYSREFRESH",
     "GETCLIENTDIR GETTEMPPATH",
     "QUIT"},
    {"edits_menus", 44,
     "POPUPMENUACTIVATE SETMETERPOSITION",
     "",
     ""},
    {"bitmaps_buttons_lists", 53,
     "CHECKNEEDBMP CURSORARROW CURSORWAIT DOCKONBMP EXECINDLLRUN GETSELSTART LB_CHGSTRING LB_DELSTRING "
     "QUERYCOORS SCROLLBOXRESET",
     "EXECINDLLOPEN EXECINDLLRUN2 EXECINDLLRUN3",
     "FORCEUPDATESERVERVALUE"},
    {"local_files", 25,
     "FILECLOSE FILECOPY FILECREATE FILEDELETE FILEDIR FILEERROR FILEEXISTS FILEOPEN FILEREAD "
     "FILEREADSTRING FILERENAME FILESEEK FILESETTIME FILEWRITE FILEWRITESTRING GETDISKSPACE MAKEDIR "
     "WINEXEC",
     "CHKSUM32 EXISTDIR GETFILESIZE REMOVEDIR UNZIPFILE ZIPFILE",
     ""},
    {"browses_settings", 46,
     "GETBMPBUFFER GETCLIENTHEIGHT GETCLIENTWIDTH GETPROFILESTR ISPRINTER MSGRUNBEGIN MSGRUNEND "
     "SHOWHELPDLG TCBROWSEDOSCROLL TCBROWSEGETCELRECT TCBROWSEGETCOLPOS TCBROWSEGETROWCOUNT "
     "TIBROWSERNAVIGATE TIBROWSERPRINT TONE WRITEPROFILESTR",
     "GETPROFILEINT TCBROWSEGETCAPTIONS",
     ""},
    {"trees_dialogs_tabs", 47,
     "APPBRINGTOFRONT DOCKACTIVATE EXECUTEGETFILE GETSENHAP MDI_ACTIVATE PRTEND PRTSAY SHOWHELPCPO "
     "TREECHANGEBMP TREECHANGEPROMPT TREEDELETECURRENTNODE TREEGETNIVEL TREEGETNODECOUNT TREEGETPROMPT "
     "TREEGOTONODE TREERESET",
     "PRTISPRINTING",
     ""},
    {"graphicprint_calendars", 51,
     "CREATESESSION ENDDOCGRAPHICPRINT GETDATAATU GETDATAFIM GETDATAINI GETWORKTBLOCKS GETWORKTINTERTIME "
     "GETWORKTVALUE INITGRAPHICPRINT ISPRINTERACTIVE OLEOPENFROMFILE PAGEVIEWBMPS PAGEVIEWFONTS "
     "PAGEVIEWPAGESIZE PAGEVIEWPRINT PAGEVIEWZOOM PRINTGRAPHICPRINT SETBMPSGRAPHICPRINT "
     "SETFONTSGRAPHICPRINT SETPICTUREFORMAT SETWORKTVALUE SHELLEXECUTE",
     "GETREMOTEINIFILE",
     ""},
    {"schedgrid_charts_linereader", 58,
     "CALCULATOR CALENDCHGCOLOR CALENDCHGPOS CALENDDELETE CALENDGETESC CALENDGETFIM CALENDGETINIT "
     "CALENDGETLINE CALENDGETTIME GETJUMPTONEXTCTRL GETRMTDATE GETRMTTIME GETSESSIONS GRPCREATESERIE "
     "GRPDELSERIE GRPSAVETOBMP KILLSESSION RUNINSESSION",
     "NANFOREOF NANFORLASTREC NANFORREADLN NANFORRECNO",
     ""},
    {"dialup", 32,
     "RAS_CANCELDIAL RAS_CLEARENTRYPASSWORD RAS_DELETEENTRY RAS_DIAL RAS_DOESENTRYEXIST "
     "RAS_ENUMCONNECTIONS RAS_ENUMDEVICES RAS_ENUMENTRIES RAS_GETCONNCOUNT RAS_GETCONNECTION RAS_GETDEVICE "
     "RAS_GETDEVICECOUNT RAS_GETDIALENTRYPARAMS RAS_GETDIALSTATE RAS_GETENTRY RAS_GETENTRYCOUNT "
     "RAS_GETENTRYPASSWORD RAS_GETENTRYPHONENUMBER RAS_GETENTRYPROPERTIES RAS_GETENTRYUSERNAME "
     "RAS_GETLASTRASERROR RAS_GETRASERRORSTRING RAS_HANGUP RAS_HANGUPCONN RAS_ISCONNECTED "
     "RAS_RASDIALSTATUS RAS_RENAMEENTRY RAS_SETDIALSTATUSCALLBACK RAS_SETENTRYPARAMS "
     "RAS_SETENTRYPROPERTIES RAS_VALIDATEENTRYNAME",
     "",
     ""},
    {"updates_reports", 47,
     "APPLICATION_FOREGROUND DOCKONNOSHAPE FILECHMOD FILERENAMEEX GETCLIENTRECT GETEXITDIR GETIMPINF "
     "GETREMOTEERRORLOG PLAYSOUND PRTSPOOLSETCASESENSITIVE PRTSPOOLSETTEXTHIGHLIGHT REPORTPRINTGETPAGESIZE "
     "REPORTPRINTPAGE REPORTPRINTSETLANDSCAPE REPORTPRINTSETUP RMTUPD_CLOSEFILE RMTUPD_CREATEFILE "
     "RMTUPD_WRITEFILE SAVEASBMP TREECOLLAPSE",
     "CHECKNEEDFILE GETSECTIONSINIFILE",
     "MESSAGEERROR PTMENUITEMS"},
    {"fourgl_windows", 54,
     "4GLWAITSUBMIT",
     "4GLCLEARSCREEN 4GLCLEARWINDOW 4GLCREATEPROMPT 4GLDEFINEWINCOMMENT 4GLDEFINEWINERROR 4GLDISPLAYAT "
     "4GLENDPROMPT 4GLHIDEALLMENU 4GLLASTKEY 4GLOPTIONACCEPT 4GLOPTIONCOMMENT 4GLOPTIONDELETE "
     "4GLOPTIONERROR 4GLOPTIONFORM 4GLOPTIONHELP 4GLOPTIONINSERT 4GLOPTIONINTERRUPT 4GLOPTIONMENU "
     "4GLOPTIONMESSAGE 4GLOPTIONNEXT 4GLOPTIONPREVIOUS 4GLOPTIONPROMPT 4GLPROCESSPROMPT 4GLREGISTERESPKEY "
     "4GLSHOWALLMENU 4GLSHOWHELP 4GLSHOWMENU 4GLUNREGISTERESPKEY 4GLWINBUTTON 4GLWINMESSAGE 4GLWINPROMPT "
     "4GLWINQUESTION",
     ""},
    {"fourgl_forms", 31,
     "",
     "4GLARRAYCOLUMN 4GLCLEARFORM 4GLDISPLAYARRAYLINE 4GLDISPLAYFORM 4GLENDCOLUMNS 4GLENDINPUTARRAY "
     "4GLENDLINE 4GLENTERINPUT 4GLINPUTARR 4GLINPUTARRAYDELETE 4GLINPUTARRAYINSERT 4GLNEXTFIELDINPUT "
     "4GLPROCESSDISPLAYARRAY 4GLPROCESSINPUT",
     ""},
    {"token_https", 14,
     "HSMEXPONENT HSMGETCERTFILE HSMINITIALIZE HSMMODULUS HSMOBJLIST HSMPRIVSIGN HSMSLOTLIST HTTPGETSTATUS "
     "HTTPSGET HTTPSPOST",
     "",
     "HTTPSETPASS"},
    {"variant_lists", 11,
     "SMC_GETDATA SMC_WAIT_EVENTS EXECINCLIENT GUICOMMANDCOMMIT",
     "COLOR2RGB GETSCREENRES TGRIDGETCOLSSIZE TGRID_CELLRECT TGRID_COLORDER",
     ""},
    {"diagrams", 48,
     "",
     "",
     "DGDRAWEND"},
    {"toolbox_editor_rmtfiles", 43,
     "GETFONTPIXSIZES LISTRMT LOADRMT RUNINSESSION_WITHOUT_RETURN",
     "4GLENDWINDOWTAB 4GLSTARTWINDOWTAB CT_RETCOLOR DGGETFOCUSOBJ GETFONTLIST SE_RETTEXT "
     "SE_RETTEXTSELECTED SE_TEXTSTATUS",
     ""},
    {"sliders_spin_splitters", 47,
     "TXTHEIGHTGRAPHICPRINT TXTWIDTHGRAPHICPRINT",
     "COMPUTERNAME GETFONTPIXHEIGHT GRPSAVETOIMAGE SETCORRETOR USERCLSID USERLOGED",
     "GUICOMMANDRUNAPP"},
    {"listboxex_svg_drawers", 57,
     "4GLSETFOLDERKEY HASVVSPEAK",
     "GETRMTINFO",
     ""},
    {"http_tray_viewers", 37,
     "4GLGETCURSORPOS SMC_SEND CALCFIELDSIZE GETINCLUDE GETLUMENFRONTBUILD LISTDRIVES SENDFILETOREMOTEHTML "
     "SETINACTIVETIMEOUT SETTABFOCUS SNDPPOFILE",
     "ADUSERVALID FLUSHMESSAGES FONTWIDTHSGRAPHICPRINT GETNUMHIGHLIGHTS GETUSERFROMSID HTTPCGET HTTPCPOST "
     "MPGETVOLUME SETFROMTREPORT XMLVIEWERSET",
     "COPYTOCLIPBOARD"},
    {"late_settings_docks", 66,
     "",
     "",
     "SETVERSIONLIB"},
    {"grid", 22,
     "TGRIDCONTAINERGETPOS",
     "TGRID_COLPOS",
     "CREATETGRIDCONTAINER"},
};

std::string shortName(const char* name)
{
    return startsWith(name, "ZR_") ? name + 3 : name;
}

std::set<std::string> words(const char* text)
{
    std::set<std::string> out;
    std::string word;
    for (const char* c = text;; ++c) {
        if (*c == ' ' || *c == 0) {
            if (!word.empty())
                out.insert(word);
            word.clear();
            if (*c == 0)
                return out;
        } else {
            word += *c;
        }
    }
}

std::string joined(const std::set<std::string>& names)
{
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : " ") + n;
    return out;
}

TEST(MessageCatalogue, EachReceivedGroupWithItsAnsweringClasses)
{
    int groups = 0, classes = 0;
    std::set<std::string> seen;
    for (const GroupRow& group : kGroups) {
        SCOPED_TRACE(group.topic);
        EXPECT_EQ(groupSize(group.topic), group.classes);
        std::set<std::string> withCommit, withoutCommit, silent;
        int inGroup = 0;
        for (const auto& e : messageCatalogue()) {
            if (e.kind == MessageKind::NameOnly || std::strcmp(e.group, group.topic) != 0)
                continue;
            ++inGroup;
            EXPECT_EQ(e.kind, MessageKind::Receive) << e.name;
            const bool commit = (e.code & BIT_COMMIT) != 0;
            if (e.answers)
                (commit ? withCommit : withoutCommit).insert(shortName(e.name));
            else if (commit)
                silent.insert(shortName(e.name));
        }
        EXPECT_EQ(inGroup, group.classes);
        EXPECT_EQ(joined(withCommit), joined(words(group.answersWithCommit)));
        EXPECT_EQ(joined(withoutCommit), joined(words(group.answersWithoutCommit)));
        EXPECT_EQ(joined(silent), joined(words(group.commitWithoutAnswer)));
        EXPECT_TRUE(seen.insert(group.topic).second);
        ++groups;
        classes += group.classes;
    }
    EXPECT_EQ(groups, 21);
    EXPECT_EQ(classes, 868);
}

// The totals of the whole protocol.
TEST(MessageCatalogue, FullCatalogueTotals)
{
    const auto all = messageCatalogue();
    int names = 0, nameNoFlag = 0, nameCommit = 0, nameEnd = 0, nameBoth = 0;
    int classes = 0, recv = 0, recvNoFlag = 0, recvCommit = 0, send = 0, sendNoFlag = 0, sendCommit = 0;
    int answering = 0, answeringWithFields = 0, answerWithoutCommit = 0;
    std::vector<std::string> commitWithoutAnswer;
    std::vector<uint16_t> unnamed;
    for (const auto& e : all) {
        const bool commit = (e.code & BIT_COMMIT) != 0, end = (e.code & BIT_END) != 0;
        if (e.named) {
            ++names;
            if (commit && end)
                ++nameBoth;
            else if (commit)
                ++nameCommit;
            else if (end)
                ++nameEnd;
            else
                ++nameNoFlag;
        }
        if (e.kind == MessageKind::NameOnly)
            continue;
        ++classes;
        if (!e.named)
            unnamed.push_back(e.code);
        if (e.kind == MessageKind::Receive) {
            ++recv;
            (commit ? recvCommit : recvNoFlag)++;
            if (e.answers) {
                ++answering;
                answeringWithFields += e.answerFields > 0;
                answerWithoutCommit += !commit;
            } else if (commit) {
                commitWithoutAnswer.push_back(e.name);
            }
            EXPECT_FALSE(e.waits) << e.name;
        } else {
            ++send;
            (commit ? sendCommit : sendNoFlag)++;
        }
    }
    EXPECT_EQ(names, 1130);
    EXPECT_EQ(nameNoFlag, 791);
    EXPECT_EQ(nameCommit, 335);
    EXPECT_EQ(nameEnd, 1);
    EXPECT_EQ(nameBoth, 3);
    EXPECT_EQ(classes, 943);
    EXPECT_EQ(recv, 868);
    EXPECT_EQ(recvNoFlag, 667);
    EXPECT_EQ(recvCommit, 201);
    EXPECT_EQ(send, 75);
    EXPECT_EQ(sendNoFlag, 24);
    EXPECT_EQ(sendCommit, 51);
    EXPECT_EQ(answering, 289);
    EXPECT_EQ(answeringWithFields, 240);
    EXPECT_EQ(answerWithoutCommit, 98);
    std::sort(commitWithoutAnswer.begin(), commitWithoutAnswer.end());
    EXPECT_EQ(commitWithoutAnswer,
              (std::vector<std::string>{"ZR_COPYTOCLIPBOARD", "ZR_CREATETGRIDCONTAINER", "ZR_DGDRAWEND",
                                        "ZR_FORCEUPDATESERVERVALUE", "ZR_GUICOMMANDRUNAPP", "ZR_HTTPSETPASS",
                                        "ZR_MESSAGEERROR", "ZR_PTMENUITEMS", "ZR_QUIT", "ZR_SETVERSIONLIB"}));
    EXPECT_EQ(unnamed, (std::vector<uint16_t>{0x8A8C, 0x8A8D, 0x8A8E, 0x8A8F}));

    // Operation numbers in use, as ranges.
    std::set<int> ops;
    for (const auto& e : all)
        ops.insert(e.code & 0x3FFF);
    std::string ranges;
    for (auto it = ops.begin(); it != ops.end();) {
        const int first = *it;
        int last = first;
        while (++it != ops.end() && *it == last + 1)
            ++last;
        ranges += (ranges.empty() ? "" : ", ") + std::to_string(first);
        if (last != first)
            ranges += "-" + std::to_string(last);
    }
    EXPECT_EQ(ranges,
              "1-157, 166-379, 381, 386-392, 394-403, 405-413, 415-451, 453-614, 616-638, 700-702, 710-755, "
              "780-783, 786-839, 842-850, 852-871, 874-879, 882-913, 915, 917-1004, 1006, 1009-1016, "
              "1018-1066, 1068-1075, 1077-1081, 1085-1088, 1092-1152, 1154-1236, 2700-2703, 8601-8628");

    // Every group with its number of classes.
    std::vector<int> groupCounts;
    for (const auto& g : messageCatalogueGroups())
        groupCounts.push_back(g.classes);
    std::sort(groupCounts.begin(), groupCounts.end());
    std::vector<int> expected{58, 17, 35, 44, 53, 25, 46, 47, 51, 58, 32, 47, 54, 31, 14, 11, 48, 43, 47, 57, 37, 66, 22};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(groupCounts, expected);

    const auto* last = findCode(0x21A1);   // operation 8609 without flag bits
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->kind, MessageKind::Receive);
    EXPECT_STREQ(last->name, "ZR_WSADDBARPANEL");
}

// Codes that the factory and the traces single out.
TEST(MessageCatalogue, SingledOutCodes)
{
    const struct {
        uint16_t code;
        const char* name;
        MessageKind kind;
        bool named;
    } cases[] = {
        {0x8062, "ZR_FORMACTIVATE", MessageKind::Receive, true},
        {0x816D, "ZR_QUIT", MessageKind::Receive, true},
        {0x8021, "ZR_CLICK", MessageKind::Send, true},   // sent: the factory never makes it
        {0x8A8C, "ZR_RMTUPD_DIRINFO", MessageKind::Send, false},
        {0x8A8D, "ZR_RMTUPD_CREATEFILE", MessageKind::Receive, false},
        {0x8A8E, "ZR_RMTUPD_WRITEFILE", MessageKind::Receive, false},
        {0x8A8F, "ZR_RMTUPD_CLOSEFILE", MessageKind::Receive, false},
        {0xC16E, "ZR_RETURN", MessageKind::NameOnly, true},
    };
    for (const auto& c : cases) {
        const auto* e = findCode(c.code);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_STREQ(e->name, c.name);
        EXPECT_EQ(e->kind, c.kind) << c.name;
        EXPECT_EQ(e->named, c.named) << c.name;
    }
    // ZR_QUIT carries BIT_COMMIT but does not answer.
    EXPECT_FALSE(findCode(0x816D)->answers);
    EXPECT_TRUE(findCode(0x8062)->answers);
    EXPECT_EQ(findCode(0x0062), nullptr);
    EXPECT_EQ(findCode(0x0000), nullptr);
}

}  // namespace

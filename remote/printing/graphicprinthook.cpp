#include "remote/printing/graphicprinthook.h"

#include "lib_base/assertion.h"
#include "lib_base/memstream.h"
#include "lib_base/qtext.h"
#include "platform/printers.h"
#include "remote/app/tapplication.h"
#include "remote/messages/all_messages.h"
#include "remote/printing/tprinterhook.h"
#include "remote/session/terminal_hook.h"

#include <string>

using graphicstream::sFont;

namespace {

constexpr const char* kHookSource = "tgraphicprint_client";
constexpr const char* kGraphicPrintFailed =
    "ERR0014: Erro desconhecido ao executar processo de impressão gráfica.\n"
    "Verifique a instalação de suas impressoras no computador que está executando o Velmoran Derazu.";

// The font record of a measuring message; a face name longer than its field is an assertion.
template <class M> sFont fontOf(const M& m) {
    sFont font;
    font.setName(std::string_view(m.family.c_str(), static_cast<size_t>(m.family.Length())));
    font.setSize(m.size);
    font.setStyle(m.bold, m.underline, m.italic);
    return font;
}

const uint8_t* bytesOf(const tBinBlock& block) { return block.bytes; }

} // namespace

TGraphicPrintHook::TGraphicPrintHook(TTerminalMessageHook& session)
    : TMessageHook(1, static_cast<TMessageHook*>(&session)), m_session(session) {
    setConnection(session.connection());
}

TGraphicPrintHook::~TGraphicPrintHook() = default;

void TGraphicPrintHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    try {
        execute(message);
    } catch (const std::exception&) {
        throw TRemoteException(brandedText(kGraphicPrintFailed).c_str(), kHookSource, __LINE__);
    }
}

TGraphicPrint* TGraphicPrintHook::renderer() {
    // The job's printer and painter are gone with the job: a renderer left drawing into them would
    // reach freed memory.
    if (m_renderer && m_renderer->external() && !m_job) m_renderer.reset();
    return m_renderer.get();
}

void TGraphicPrintHook::execute(TReceiveMessage* message) {
    renderer();
    switch (message->code) {
    case MESSAGE_ZR_INITGRAPHICPRINT::Code: {
        auto* m = static_cast<MESSAGE_ZR_INITGRAPHICPRINT*>(message);
        m_renderer.reset();
        m_job = nullptr;
        auto renderer = std::make_unique<TGraphicPrint>();
        renderer->setReport(m_report);
        if (TApplication* app = application()) renderer->setPrintFontFactor(app->printFontFactor());
        QPrinter* jobPrinter = nullptr;
        QPainter* jobPainter = nullptr;
        if (auto* lines = qobject_cast<TPrinterHook*>(m_session.subHook(TTerminalMessageHook::LinePrinter)))
            if (TPrinter* job = lines->printer()) {
                jobPrinter = job->printer();
                jobPainter = job->painter();
                m_job = job;
            }
        m->ready = renderer->open(toQString(m->printerName), m->portrait, jobPrinter, jobPainter, m->paperSize);
        int32_t* values[] = {&m->pageValue1, &m->pageValue2, &m->pageValue3, &m->pageValue4,
                             &m->pageValue5, &m->pageValue6, &m->pageValue7, &m->pageValue8};
        for (int i = 0; i < TGraphicPrint::MetricCount; ++i) *values[i] = renderer->metrics()[i];
        if (m->ready) m_renderer = std::move(renderer);
        break;
    }
    case MESSAGE_ZR_SETFONTSGRAPHICPRINT::Code:
        if (m_renderer) {
            auto* m = static_cast<MESSAGE_ZR_SETFONTSGRAPHICPRINT*>(message);
            m_renderer->setFonts(bytesOf(m->fonts), m->fonts.size);
        }
        break;
    case MESSAGE_ZR_SETBMPSGRAPHICPRINT::Code:
        if (m_renderer) {
            auto* m = static_cast<MESSAGE_ZR_SETBMPSGRAPHICPRINT*>(message);
            m_renderer->setBitmaps(bytesOf(m->images), m->images.size);
        }
        break;
    case MESSAGE_ZR_PRINTGRAPHICPRINT::Code:
        if (m_renderer) {
            auto* m = static_cast<MESSAGE_ZR_PRINTGRAPHICPRINT*>(message);
            m_renderer->setPageStream(bytesOf(m->page), m->page.size);
            // A painter that does not begin on the printer would lose the pages without a word.
            if (!m_renderer->playPageStream()) ThrowAssert(kHookSource, __LINE__, "playPageStream: no painter", 1);
        }
        break;
    case MESSAGE_ZR_ENDDOCGRAPHICPRINT::Code:
        if (m_renderer) m_renderer->endDocument();
        break;
    case MESSAGE_ZR_ISPRINTERACTIVE::Code: {
        auto* m = static_cast<MESSAGE_ZR_ISPRINTERACTIVE*>(message);
        m->active = platform::hasPrinterQueue(toQString(m->printerName).toStdString());
        break;
    }
    case MESSAGE_ZR_TXTWIDTHGRAPHICPRINT::Code: {
        auto* m = static_cast<MESSAGE_ZR_TXTWIDTHGRAPHICPRINT*>(message);
        const sFont font = fontOf(*m);
        m->width = m_renderer ? m_renderer->textWidth(toQString(m->text), font) : 0;
        break;
    }
    case MESSAGE_ZR_TXTHEIGHTGRAPHICPRINT::Code: {
        auto* m = static_cast<MESSAGE_ZR_TXTHEIGHTGRAPHICPRINT*>(message);
        const sFont font = fontOf(*m);
        m->height = m_renderer ? m_renderer->textHeight(toQString(m->text), font) : 0;
        break;
    }
    case MESSAGE_ZR_FONTWIDTHSGRAPHICPRINT::Code: {
        auto* m = static_cast<MESSAGE_ZR_FONTWIDTHSGRAPHICPRINT*>(message);
        const sFont font = fontOf(*m);
        m->widths.Clear();
        if (!m_renderer) break;
        std::vector<int> widths;
        m_renderer->fontWidths(font, widths);
        // Written as the stream writes its integers (the session's byte order).
        TMemoryStream out;
        for (int w : widths) out.WriteZRInt(w);
        std::vector<uint8_t> bytes(out.Tell());
        out.Read(bytes.data(), static_cast<int>(bytes.size()), 0);
        m->widths.Assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
        break;
    }
    case MESSAGE_ZR_SETFROMTREPORT::Code:
        m_report = static_cast<MESSAGE_ZR_SETFROMTREPORT*>(message)->fromReport;
        break;
    default: break;
    }
}

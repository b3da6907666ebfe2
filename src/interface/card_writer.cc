// tervolin::CardWriter over the storage's BatchWriter, and the reentrant
// decoder. Allocation failures end as errors, never exceptions.
#include "tervolin/card_writer.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <new>

#include "analysis/gtly.h"
#include "decode/zipdata_code.h"
#include "interface/analysis_entry.h"
#include "storage/store_rows.h"
#include "storage/table_values.h"
#include "storage/texts.h"
#include "platform/gbk.h"
#include "storage/batch_writer.h"
#include "storage/card_text.h"
#include "storage/hex.h"

namespace tervolin {

// Forwards card lookups, writes and analysis updates to the one BatchWriter held in Impl, turning
// a failed allocation in those calls into an error value. A CardWriter is handed out only once its
// writer has opened, so the members need no check for that. PrepareCard makes a card ready without
// a writer: it completes and analyses it as the export does, but takes the well from the caller,
// uses a state record of its own and collects messages instead of showing boxes.
struct CardWriter::Impl {
  Impl(const CString& pdb, const CString& pdba) : writer(pdb, pdba) {}
  BatchWriter writer;
};

CardWriter::CardWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where Impl is complete, because unique_ptr needs the full type to delete it.
CardWriter::~CardWriter() = default;

Result<std::unique_ptr<CardWriter>> CardWriter::Open(std::string_view pdb, std::string_view pdba,
                                                     const Options& options) {
  try {
    auto impl = std::make_unique<Impl>(CString(Utf8ToGbk(pdb)), CString(Utf8ToGbk(pdba)));
    Status opened = impl->writer.Open(options.add_missing);
    if (!opened.ok()) return opened;
    return std::unique_ptr<CardWriter>(new CardWriter(std::move(impl)));
  } catch (const std::bad_alloc&) {
    return Status::Internal("out of memory");
  }
}

const SchemaCheck& CardWriter::schema() const { return impl_->writer.schema(); }

Result<std::vector<CardFound>> CardWriter::Find(const std::vector<CardKey>& keys) {
  try {
    return impl_->writer.Find(keys);
  } catch (const std::bad_alloc&) {
    return Status::Internal("out of memory");
  }
}

Result<std::map<std::string, JingParam>> CardWriter::WellParameters(
    const std::vector<std::string>& wells) {
  try {
    return impl_->writer.Wells(wells);
  } catch (const std::bad_alloc&) {
    return Status::Internal("out of memory");
  }
}

void CardWriter::ForgetWells() { impl_->writer.ForgetWells(); }

Result<std::vector<CardWritten>> CardWriter::WriteBatch(
    const std::vector<const CardToWrite*>& cards) {
  try {
    return impl_->writer.WriteBatch(cards);
  } catch (const std::bad_alloc&) {
    return Status::Internal("out of memory");
  }
}

// There is no Status to return here, so a failed allocation is told as a message in an otherwise
// default CardWritten.
CardWritten CardWriter::WriteOne(const CardToWrite& card) {
  try {
    return impl_->writer.WriteOne(card);
  } catch (const std::bad_alloc&) {
    CardWritten out;
    out.messages.push_back("out of memory");
    return out;
  }
}

Status CardWriter::UpdateAnalysis(const CardToWrite& card) {
  try {
    return impl_->writer.UpdateAnalysis(card);
  } catch (const std::bad_alloc&) {
    return Status::Internal("out of memory");
  }
}

Result<std::vector<Status>> CardWriter::UpdateAnalyses(
    const std::vector<const CardToWrite*>& cards) {
  try {
    return impl_->writer.UpdateAnalyses(cards);
  } catch (const std::bad_alloc&) {
    return Status::Internal("out of memory");
  }
}

// The writer fills out.claimed through the pointer while it runs the claim. If the update as a
// whole fails, only its status goes back and whatever was put in claimed is dropped with out.
Result<CardWriter::ClaimedUpdates> CardWriter::UpdateAnalysesClaiming(
    const std::vector<const CardToWrite*>& cards,
    const std::function<Claim(const std::vector<Status>& outcomes)>& claim) {
  try {
    ClaimedUpdates out;
    Result<std::vector<Status>> updated = impl_->writer.UpdateAnalyses(cards, &claim, &out.claimed);
    if (!updated.ok()) return updated.status();
    out.outcomes = std::move(*updated);
    return out;
  } catch (const std::bad_alloc&) {
    return Status::Internal("out of memory");
  }
}

void CardWriter::Encode(CardToWrite* card) {
  // Reset first, so that a card encoded a second time keeps nothing of its earlier rows.
  card->encoded = CardToWrite::Encoded{};
  BatchWriter::EncodeRows(*card, &card->encoded);
}

PreparedCard PrepareCard(const GTDATA& packet, const std::string& well_name,
                         const JingParam* well, Figure* card) {
  PreparedCard out;
  CompleteCard(packet, CString(well_name), *card);
  if (!CardMeasuresFinite(*card)) {
    // As AnalyseCard refuses it, box text included.
    CString text;
    text.Format(Gbk("功图数据有误（含非有限数值），未分析，未保存\r\n井号:%s\r\n测试时间:%s"),
                card->ID.GetString(), card->RQ.GetString());
    out.messages.push_back(GbkToUtf8(text.str()));
    card->llcl = card->cl = card->bx = 0.0f;
    out.refused = true;
    return out;
  }
  if (!IsAnalysed(*card)) {
    // A null well is analysed on a default JingParam. In both cases the rate and stroke come from
    // the packet, not from the well's record.
    JingParam w = well != nullptr ? *well : JingParam{};
    w.n = card->chongci;
    w.sl = card->chongcheng;
    // Off the caller's stack, which may be a small thread's.
    auto copy = std::make_unique<Figure>(*card);
    auto state = std::make_unique<GTLYState>();
    const GTLYResult q = AnalyseOn(*state, w, *copy, /*tell_user=*/nullptr);
    // Unlike refused, which ends the function before any analysis, analysis_refused only marks the
    // card: its figures are still taken over below.
    if (state->Refused) {
      out.messages.push_back(kRefusedText);
      out.analysis_refused = true;
    }
    // The figures are made finite before the efficiency is worked out from them, so a NaN
    // production counts as 0 there too.
    card->llcl = std::isfinite(q.QTheory) ? q.QTheory : 0.0f;
    card->cl = std::isfinite(q.QActual) ? q.QActual : 0.0f;
    card->bx = PumpEfficiency(card->llcl, card->cl);
    if (well == nullptr) {
      out.no_parameters = true;
      // The failed-connect message is added only for a card that would otherwise have been
      // storable; no_parameters is set either way.
      if (Storable(packet, card->ID)) {
        out.messages.push_back(GbkToUtf8(PacketStore().connect_box().str()));
      }
    }
    return out;
  }
  // Reached only by a card that was already analysed. The well is not looked at, so a null one
  // does not set no_parameters here.
  card->bx = PumpEfficiency(card->llcl, card->cl);
  return out;
}

// Sends the curve through the stored hex text and back, so the points returned are what a reader
// of the table would decode. Only Points can change; PointCount is returned as given.
Figure CardAsStored(const Figure& card) {
  Figure out = card;
  // Clamped to 0..kMaxCardPoints to stay within Points: a count of -5 becomes 0 and skips the
  // round trip, leaving the points as they were.
  const int n = std::min(std::max(card.PointCount, 0), kMaxCardPoints);
  std::vector<uint8_t> bytes;
  if (n > 0 && HexToBytes(EncodeCard(card), &bytes)) {
    DecodeCard(bytes, n, card.chongcheng, out.Points);
  }
  return out;
}

Figure DecodeCardWords(const uint16_t* words, int count) {
  // The decoder's card lives on the heap; the caller gets a copy by value and the original is
  // freed on return.
  std::unique_ptr<Figure> card = DecodeZipdata(words, count);
  return *card;
}

}  // namespace tervolin

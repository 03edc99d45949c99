/*
 * Carries out a two-way sync of the address book with one CardDAV address book. Prepare lists the
 * server and fetches, in batches, only the cards whose ETag differs from the stored link. It then
 * pairs unlinked entries with unlinked cards of the same person. Apply runs TakeIn, which writes
 * the server's changes into the book in one Changes commit, then SendOut, which writes the book's
 * changes to the server and commits each link as it goes; last it saves a sync token. The links in
 * SyncState are the state both passes share, and a link with an empty etag marks a card that was
 * sent but whose answer was never seen.
 */
#include "sync/sync_engine.h"

#include "sync/card_values.h"
#include "sync/sync_error.h"

#include <QHash>
#include <QSet>
#include <QUuid>

namespace {

using SyncState::SameValues;
using SyncState::Values;

// Each Fetch request asks for at most this many hrefs: 450 cards to fetch make three requests of
// 200, 200 and 50.
constexpr int kFetchBatch = 200;
constexpr int kWriteAttempts = 4;  // a card that keeps changing under our writes is left for next time

// Any 2xx counts as success, so 201 Created and 204 No Content both pass, while 304 or 412 do not.
bool Ok(int status)
{
    return status / 100 == 2;
}

// Drops every whitespace character, so "김 철수" and "김철수" give the same key; the byName index and
// SamePerson both compare names this way.
QString NameKey(const QString& name)
{
    QString key;
    for (QChar c : name)
        if (!c.isSpace())
            key += c;
    return key;
}

// A number's digits; +82 (Korea's country code) written as the leading 0 of a domestic number.
QString Digits(const QString& number)
{
    QString digits;
    for (QChar c : number)
        if (c.isDigit())
            digits += c;
    // Trimmed first so leading blanks don't hide the '+': "+82 10-1234-5678" gives digits
    // "821012345678", then "01012345678".
    if (number.trimmed().startsWith(QLatin1Char('+')) && digits.startsWith(QLatin1String("82")))
        digits = QLatin1Char('0') + digits.mid(2);
    return digits;
}

}  // namespace

// Any index outside 0..6 gives an empty string.
QString FieldLabel(int index)
{
    static const char* const kLabels[] = {"분류", "이름", "전화번호", "핸드폰", "우편번호", "주소", "상세주소"};
    return index >= 0 && index < 7 ? QString::fromUtf8(kLabels[index]) : QString();
}

// An empty name key is never the same person, so two nameless entries are never paired.
bool SamePerson(const AddressEntry& a, const AddressEntry& b)
{
    const QString name = NameKey(a.name);
    if (name.isEmpty() || name != NameKey(b.name))
        return false;
    QSet<QString> numbers;
    // Empty digit strings are left out of the set, so two entries that both lack numbers don't
    // match on "".
    for (const QString& n : {a.tel, a.cell})
        if (const QString d = Digits(n); !d.isEmpty())
            numbers.insert(d);
    for (const QString& n : {b.tel, b.cell})
        if (numbers.contains(Digits(n)))
            return true;
    // Fallback when no number matches: first address lines compared after simplified() collapses
    // runs of whitespace; both empty is no match.
    const QString address = a.address1.simplified();
    return !address.isEmpty() && address == b.address1.simplified();
}

// Per field, with base tel "1": book "2" and server "1" gives "2"; book "1" and server "3" gives
// "3"; book "2" and server "3" gives "2" plus a conflict. Both changing to the same value counts
// as agreement. With conflicts null, nothing is recorded.
AddressEntry Merge(const AddressEntry& base, const AddressEntry& book, const AddressEntry& server,
                   std::vector<SyncConflict>* conflicts)
{
    const QStringList b0 = Values(base), b = Values(book), s = Values(server);
    QStringList merged;
    for (int i = 0; i < 7; ++i) {
        if (b[i] == s[i] || s[i] == b0[i])
            merged << b[i];
        else if (b[i] == b0[i])
            merged << s[i];
        else {
            merged << b[i];
            if (conflicts)
                conflicts->push_back({book.name, FieldLabel(i), b[i], s[i]});
        }
    }
    return SyncState::FromValues(merged);
}

// True only when every counter is zero and every list is empty; a single unreadable card is enough
// to make it false.
bool SyncReport::Nothing() const
{
    return linked + newIn + changedIn + deletedIn + newOut + changedOut + deletedOut + merged == 0 &&
           restored.isEmpty() && conflicts.empty() && refused.isEmpty() && unreadable.isEmpty();
}

// Once anything happened, the received and sent lines always appear, even with zeros; the linked
// and merged lines appear only when non-zero.
QStringList SyncReport::Lines() const
{
    if (Nothing())
        return {QStringLiteral("주소록과 서버가 이미 같습니다")};
    QStringList lines;
    if (linked)
        lines << QStringLiteral("연결: 양쪽에 있던 %1명").arg(linked);
    lines << QStringLiteral("받음: 새 항목 %1, 바뀐 항목 %2, 지운 항목 %3").arg(newIn).arg(changedIn).arg(deletedIn);
    lines << QStringLiteral("보냄: 새 카드 %1, 바뀐 카드 %2, 지운 카드 %3").arg(newOut).arg(changedOut).arg(deletedOut);
    if (merged)
        lines << QStringLiteral("합침: 양쪽에서 바뀐 항목 %1").arg(merged);
    for (const SyncConflict& c : conflicts)
        lines << QStringLiteral("충돌: %1의 %2 - 주소록의 '%3'을(를) 지켰습니다 (서버: '%4')")
                     .arg(c.name, c.field, c.bookValue, c.serverValue);
    for (const QString& r : restored)
        lines << QStringLiteral("되살림: %1 - 한쪽에서 지웠지만 다른 쪽에서 바뀌어 지켰습니다").arg(r);
    for (const QString& r : refused)
        lines << QStringLiteral("거부: %1").arg(r);
    for (const QString& u : unreadable)
        lines << QStringLiteral("읽을 수 없는 카드(그대로 둠): %1").arg(u);
    return lines;
}

// dav_ is built on client_, which works because client_ is declared first and so is constructed
// first.
SyncEngine::SyncEngine(const DavAccount& account) : client_(account), dav_(client_)
{ }

void SyncEngine::Report(const QString& what, int done, int total) const
{
    if (progress_)
        progress_(what, done, total);
}

SyncPlan SyncEngine::Prepare()
{
    const std::optional<SyncAccount> account = SyncState::Account();
    if (!account)
        throw ESyncError(ESyncError::Kind::Local, QStringLiteral("동기화가 설정되지 않았습니다"));
    SyncPlan plan;
    plan.account = *account;
    // Set here so Prepare can list the book; Apply sets it again from the plan's account.
    book_ = QUrl(account->bookUrl);
    plan.links = SyncState::Links();
    // Entries are keyed by num parsed as an integer; a num that doesn't parse becomes 0, and for a
    // duplicate num emplace keeps the first entry.
    for (AddressEntry& e : SyncState::Entries()) {
        const qint64 num = e.num.toLongLong();
        plan.entries.emplace(num, std::move(e));
    }
    // First only when nothing is linked and no token is stored.
    plan.first = plan.links.empty() && account->token.isEmpty();

    Report(QStringLiteral("서버의 목록을 읽는 중"), 0, 0);
    // With no links the stored token is not used, so the server lists the whole book.
    const BookListing listing = dav_.List(book_, plan.links.empty() ? QString() : account->token);
    plan.token = listing.token;

    // Pointers into plan.links; they stay valid because plan.links is not changed again in this
    // function.
    QHash<QString, const SyncLink*> linkByKey;
    for (const SyncLink& l : plan.links)
        linkByKey.insert(HrefKey(l.href), &l);

    QStringList toFetch;
    QSet<QString> listed;
    for (const CardRef& c : listing.cards) {
        const QString key = HrefKey(c.href);
        listed.insert(key);
        const SyncLink* link = linkByKey.value(key);
        // A card is fetched unless it is linked and both ETags are non-empty and equal.
        if (!link || link->etag.isEmpty() || c.etag.isEmpty() || c.etag != link->etag)
            toFetch << c.href;
    }
    // On a full listing, a confirmed link whose href is missing counts as removed. An unconfirmed
    // link that is missing is neither removed nor fetched, so SendOut later sends it again. On an
    // incremental listing, an unconfirmed link not listed is fetched to see whether it arrived.
    for (const SyncLink& l : plan.links) {
        const QString key = HrefKey(l.href);
        if (listing.full && !listed.contains(key) && !l.etag.isEmpty())
            plan.removed << key;
        else if (!listing.full && l.etag.isEmpty() && !listed.contains(key))
            toFetch << l.href;  // sent before, answer never seen: is it there?
    }
    // Removals the server reports count only for hrefs that are linked, and they are stored as
    // HrefKeys.
    if (!listing.full)
        for (const QString& r : listing.removed)
            if (linkByKey.contains(HrefKey(r)))
                plan.removed << HrefKey(r);

    for (qsizetype i = 0; i < toFetch.size(); i += kFetchBatch) {
        Report(QStringLiteral("카드를 받는 중"), int(i), int(toFetch.size()));
        for (FetchedCard& c : dav_.Fetch(book_, toFetch.mid(i, kFetchBatch), kFetchBatch)) {
            // A group card goes into neither fetched nor unreadable, so it is never paired, taken
            // in or reported.
            if (SyncCards::IsGroup(c.card))
                continue;  // a contact group, not a person: left alone
            const std::optional<AddressEntry> values = SyncCards::ValuesOf(c.card);
            if (!values) {
                plan.unreadable << c.href;
                continue;
            }
            const QString key = HrefKey(c.href);
            // Keyed by HrefKey, so two hrefs with the same key keep only the later card.
            plan.fetched[key] = {std::move(c), *values};
        }
    }
    Report(QStringLiteral("카드를 받는 중"), int(toFetch.size()), int(toFetch.size()));

    // Unlinked cards and entries of the same person become one.
    QSet<qint64> linkedNums;
    // Only entries and cards without a link take part in matching.
    for (const SyncLink& l : plan.links)
        linkedNums.insert(l.num);
    QMultiHash<QString, qint64> byName;
    for (const auto& [num, e] : plan.entries)
        if (!linkedNums.contains(num))
            byName.insert(NameKey(e.name), num);
    QSet<qint64> taken;
    // Linked cards also sit in fetched (they changed on the server); TakeIn handles those, so they
    // are skipped here.
    for (const auto& [key, f] : plan.fetched) {
        if (linkByKey.contains(key))
            continue;
        qint64 match = 0;
        // Walks every unlinked entry with the same name key; the last one that passes SamePerson
        // and is not yet taken wins. The taken set keeps one entry from being paired with two
        // cards.
        for (auto it = byName.constFind(NameKey(f.values.name));
             it != byName.cend() && it.key() == NameKey(f.values.name); ++it)
            if (!taken.contains(it.value()) && SamePerson(plan.entries.at(it.value()), f.values))
                match = it.value();
        // A card whose name key is empty always goes to in, as a new entry.
        if (match && !NameKey(f.values.name).isEmpty()) {
            taken.insert(match);
            plan.pairs.emplace_back(match, key);
        } else
            plan.in.push_back(key);
    }
    // Unlinked entries that no card matched are the ones to send.
    for (const auto& [num, e] : plan.entries)
        if (!linkedNums.contains(num) && !taken.contains(num))
            plan.out.push_back(num);
    return plan;
}

int SyncEngine::DeleteCard(const SyncLink& link)
{
    // Set before the request, so even a refused delete makes Apply check the token against the
    // server.
    wrote_ = true;
    return dav_.Delete(book_, link.href, link.etag);
}

std::optional<FetchedValues> SyncEngine::FetchOne(const QString& href)
{
    // Returns the first fetched card whose values can be read; no card, or an unreadable one,
    // gives nullopt, which callers treat as gone.
    for (FetchedCard& c : dav_.Fetch(book_, {href}))
        if (const std::optional<AddressEntry> v = SyncCards::ValuesOf(c.card))
            return FetchedValues{std::move(c), *v};
    return std::nullopt;
}

// All book changes go into one Changes object, committed once at the end. The order is linked
// cards first, then pairs found by matching, then new cards.
void SyncEngine::TakeIn(const SyncPlan& plan, SyncReport& report)
{
    Report(QStringLiteral("주소록에 쓰는 중"), 0, 0);
    SyncState::Changes changes;
    const QSet<QString> removed(plan.removed.begin(), plan.removed.end());
    for (const SyncLink& link : plan.links) {
        if (link.etag.isEmpty())
            continue;  // a card of ours not yet confirmed: SendOut settles it
        const QString key = HrefKey(link.href);
        const auto entry = plan.entries.find(link.num);
        const bool inBook = entry != plan.entries.end();
        // Removed on the server: if the entry is already gone from the book, only the link is
        // dropped. If the entry still equals the agreed values, it is deleted. If it was changed
        // in the book, it is left.
        if (removed.contains(key)) {
            if (!inBook)
                changes.DropLink(link.num);
            else if (SameValues(entry->second, link.agreed) && changes.DeleteEntry(link.num, entry->second))
                ++report.deletedIn;
            continue;  // changed in the book: SendOut puts it back on the server
        }
        // A linked card that isn't in fetched did not change on the server, so nothing comes in.
        const auto f = plan.fetched.find(key);
        if (f == plan.fetched.end())
            continue;
        SyncLink now = link;
        now.etag = f->second.card.etag;
        now.card = f->second.card.card;
        if (!inBook) {
            // Deleted in the book, changed on the server: the change comes back.
            changes.DropLink(link.num);
            now.agreed = f->second.values;
            changes.AddEntry(f->second.values, now);
            report.restored << f->second.values.name;
            continue;
        }
        // The link is not saved, so SendOut reads it with the old etag and merges against the
        // fetched card.
        if (!SameValues(entry->second, link.agreed))
            continue;  // changed on both sides: SendOut merges
        // When only the ETag moved and the values equal the agreed ones, the book is untouched;
        // just the link's etag and card are refreshed.
        if (!SameValues(f->second.values, link.agreed)) {
            if (!changes.UpdateEntry(link.num, entry->second, f->second.values))
                continue;  // edited meanwhile: the next sync merges it
            ++report.changedIn;
        }
        now.agreed = f->second.values;
        changes.SaveLink(now);
    }
    // Pairs found by matching: the book's values win where it has one, the card fills the rest.
    for (const auto& [num, key] : plan.pairs) {
        const AddressEntry& book = plan.entries.at(num);
        const FetchedValues& f = plan.fetched.at(key);
        const QStringList b = Values(book), s = Values(f.values);
        QStringList merged;
        for (int i = 0; i < 7; ++i) {
            merged << (b[i].isEmpty() ? s[i] : b[i]);
            if (!b[i].isEmpty() && !s[i].isEmpty() && b[i] != s[i])
                report.conflicts.push_back({book.name, FieldLabel(i), b[i], s[i]});
        }
        const AddressEntry values = SyncState::FromValues(merged);
        // The book is written only when the merged values differ from it. If UpdateEntry fails,
        // the pair is neither linked nor counted, so both stay unlinked.
        if (!SameValues(values, book) && !changes.UpdateEntry(num, book, values))
            continue;
        // Agreed as the server has it: SendOut then sends what the book added.
        changes.SaveLink({num, f.card.href, f.card.etag, f.card.card, f.values});
        ++report.linked;
    }
    for (const QString& key : plan.in) {
        const FetchedValues& f = plan.fetched.at(key);
        // Agreed is set to the card's own values, so the new entry counts as unchanged on both
        // sides next time.
        changes.AddEntry(f.values, {0, f.card.href, f.card.etag, f.card.card, f.values});
        ++report.newIn;
    }
    changes.Commit();
}

// When base is empty, a new UID names the card, and a missing href becomes the book path plus
// "/<uid>.vcf" ("/dav/book" gives "/dav/book/<uid>.vcf"). When base is given, its bytes are
// patched and the href is reused.
bool SyncEngine::CreateCard(qint64 num, const AddressEntry& values, const QByteArray& base, QString href,
                            SyncReport& report)
{
    QByteArray bytes;
    if (base.isEmpty()) {
        const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (href.isEmpty())
            href = book_.path() + (book_.path().endsWith(QLatin1Char('/')) ? "" : "/") + uid + QStringLiteral(".vcf");
        bytes = SyncCards::NewCard(uid, values);
    } else
        bytes = SyncCards::Patched(base, values);
    // An empty etag marks the link as unconfirmed; SendOut and Prepare treat such links apart from
    // the rest.
    SyncLink link{num, href, QString(), bytes, values};
    {
        // Remembered before it is sent: a sync broken off here finds it on the server next time
        // instead of sending a second copy.
        SyncState::Changes changes;
        changes.SaveLink(link);
        changes.Commit();
    }
    const CardDav::Written w = dav_.Put(book_, href, bytes, QString());
    wrote_ = true;
    // A 412 on a create means something already exists at that href (for example our own upload
    // from a sync that was broken off), so it counts as success. The card is then fetched for its
    // real etag and bytes.
    if (Ok(w.status) || w.status == 412) {
        link.etag = w.etag;
        // If that fetch fails too, the link keeps an empty etag and stays unconfirmed.
        if (link.etag.isEmpty() || w.status == 412)
            if (std::optional<FetchedValues> f = FetchOne(href)) {
                link.etag = f->card.etag;
                link.card = f->card.card;
            }
    } else {
        // The link saved before the request keeps its empty etag, so the next SendOut tries this
        // card again.
        report.refused << QStringLiteral("%1: %2").arg(values.name, StatusText(w.status));
        return false;
    }
    SyncState::Changes changes;
    changes.SaveLink(link);
    changes.Commit();
    return true;
}

bool SyncEngine::WriteCard(SyncLink& link, const AddressEntry& book, AddressEntry values, SyncReport& report)
{
    bool wrote = false;
    // Each round writes with If-Match on the link's etag. Success ends the loop. A 404 or 410
    // returns false so the caller re-creates the card. Any other failure except 412 is reported
    // and returns true, with no link saved. A 412 fetches the card, merges again and retries.
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        const std::optional<AddressEntry> onServer = SyncCards::ValuesOf(link.card);
        // The card already holds these values, so nothing is written and wrote stays false.
        if (onServer && SameValues(*onServer, values))
            break;
        const QByteArray bytes = SyncCards::Patched(link.card, values);
        const CardDav::Written w = dav_.Put(book_, link.href, bytes, link.etag);
        wrote_ = true;
        if (Ok(w.status)) {
            link.card = bytes;
            link.etag = w.etag;
            if (link.etag.isEmpty())
                if (std::optional<FetchedValues> f = FetchOne(link.href)) {
                    link.etag = f->card.etag;
                    link.card = f->card.card;
                }
            wrote = true;
            break;
        }
        if (w.status == 404 || w.status == 410)
            return false;
        if (w.status != 412) {
            report.refused << QStringLiteral("%1: %2").arg(book.name, StatusText(w.status));
            return true;
        }
        // Changed on the server meanwhile: merge with what it has now and try again.
        std::optional<FetchedValues> f = FetchOne(link.href);
        if (!f)
            return false;
        link.card = f->card.card;
        link.etag = f->card.etag;
        values = Merge(link.agreed, book, f->values, &report.conflicts);
        ++report.merged;
        // After the fourth 412 the refusal is reported, the loop ends without a write, and the
        // code below still runs.
        if (attempt + 1 == kWriteAttempts)
            report.refused << QStringLiteral("%1: 서버에서 계속 바뀌고 있어 다음 동기화로 미뤘습니다").arg(book.name);
    }
    SyncState::Changes changes;
    // The book takes the merged values when they differ. If the entry was edited meanwhile,
    // nothing is saved and the link keeps its old agreed values.
    if (!SameValues(values, book) && !changes.UpdateEntry(link.num, book, values))
        return true;  // edited meanwhile: the next sync merges it
    link.agreed = values;
    changes.SaveLink(link);
    changes.Commit();
    if (wrote)
        ++report.changedOut;
    return true;
}

void SyncEngine::SendOut(const SyncPlan& plan, SyncReport& report)
{
    // Entries and links are read again rather than taken from the plan, because TakeIn has already
    // committed changes to both.
    const QSet<QString> removed(plan.removed.begin(), plan.removed.end());
    std::map<qint64, AddressEntry> entries;
    for (AddressEntry& e : SyncState::Entries())
        entries.emplace(e.num.toLongLong(), std::move(e));
    std::vector<SyncLink> links = SyncState::Links();
    QSet<qint64> linked;
    for (const SyncLink& l : links)
        linked.insert(l.num);
    const int total = int(links.size());
    int done = 0;
    Report(QStringLiteral("서버에 쓰는 중"), 0, total);
    for (SyncLink& link : links) {
        if (++done % 50 == 0)
            Report(QStringLiteral("서버에 쓰는 중"), done, total);
        const QString key = HrefKey(link.href);
        const auto entry = entries.find(link.num);
        const bool inBook = entry != entries.end();
        const auto f = plan.fetched.find(key);
        const bool fetched = f != plan.fetched.end();
        // Unconfirmed link: if the card never arrived, it is sent again, or the link is dropped if
        // the entry is gone. If it did arrive, its etag is adopted, and then it is either deleted
        // (entry gone) or merged with the book.
        if (link.etag.isEmpty()) {
            if (!fetched) {  // never arrived
                if (!inBook) {
                    SyncState::Changes c;
                    c.DropLink(link.num);
                    c.Commit();
                } else if (CreateCard(link.num, entry->second, link.card, link.href, report))
                    ++report.newOut;
                continue;
            }
            link.etag = f->second.card.etag;
            link.card = f->second.card.card;
            if (!inBook) {
                // The link is dropped only on a 2xx; otherwise it stays, and the delete is tried
                // again next time.
                if (Ok(DeleteCard(link))) {
                    SyncState::Changes c;
                    c.DropLink(link.num);
                    c.Commit();
                }
                continue;
            }
            WriteCard(link, entry->second, Merge(link.agreed, entry->second, f->second.values, &report.conflicts),
                      report);
            continue;
        }
        if (removed.contains(key)) {
            if (inBook && !SameValues(entry->second, link.agreed)) {
                // Deleted on the server, changed in the book: the card goes back.
                if (CreateCard(link.num, entry->second, link.card, link.href, report))
                    report.restored << entry->second.name;
            }
            continue;
        }
        // If the card was also changed on the server (fetched), TakeIn already restored the entry,
        // so nothing is deleted. A 404 or 410 means it is already gone, and the link is dropped
        // without counting a deletion.
        if (!inBook) {
            if (fetched)
                continue;
            const int status = DeleteCard(link);
            if (Ok(status) || status == 404 || status == 410) {
                SyncState::Changes c;
                c.DropLink(link.num);
                c.Commit();
                if (Ok(status))
                    ++report.deletedOut;
            } else if (status == 412) {
                // Changed on the server since: the card stays and comes back into the book.
                if (std::optional<FetchedValues> now = FetchOne(link.href)) {
                    SyncState::Changes c;
                    c.DropLink(link.num);
                    c.AddEntry(now->values, {0, now->card.href, now->card.etag, now->card.card, now->values});
                    c.Commit();
                    report.restored << now->values.name;
                }
            } else
                report.refused << QStringLiteral("%1: %2").arg(link.agreed.name, StatusText(status));
            continue;
        }
        // Unchanged in the book: any change on the server was already taken in.
        if (SameValues(entry->second, link.agreed))
            continue;
        // When the card didn't change on the server, the agreed values stand in for it, so Merge
        // takes exactly the book's changes.
        AddressEntry server = link.agreed;
        if (fetched) {
            link.card = f->second.card.card;
            link.etag = f->second.card.etag;
            server = f->second.values;
            if (!SameValues(server, link.agreed))
                ++report.merged;
        }
        const AddressEntry merged = Merge(link.agreed, entry->second, server, &report.conflicts);
        if (!WriteCard(link, entry->second, merged, report)) {
            // Gone from the server while we wrote: it goes back as the book has it.
            if (CreateCard(link.num, entry->second, link.card, link.href, report))
                report.restored << entry->second.name;
        }
    }
    // Entries without a link at the start of SendOut are new. Cards taken in by TakeIn already
    // have links, so they are not sent back.
    int sent = 0;
    for (const auto& [num, e] : entries) {
        if (linked.contains(num))
            continue;
        Report(QStringLiteral("새 카드를 보내는 중"), sent++, int(entries.size() - size_t(linked.size())));
        if (CreateCard(num, e, {}, {}, report))
            ++report.newOut;
    }
}

// TakeIn runs first so SendOut works on a book that already holds the server's changes. If either
// pass throws, SaveToken is never reached and the old token stays for the next sync.
SyncReport SyncEngine::Apply(const SyncPlan& plan)
{
    book_ = QUrl(plan.account.bookUrl);
    SyncReport report;
    report.unreadable = plan.unreadable;
    TakeIn(plan, report);
    SendOut(plan, report);
    SyncState::SaveToken(wrote_ ? TokenAfterOwnWrites(plan.token) : plan.token);
    return report;
}

// Our own writes moved the server past the token. A server may leave out of later changes a
// card that was made after a token and deleted since (Xandikos does), so the token is moved on
// past our writes, but only when everything since it is ours; otherwise the next sync starts
// from the old token and sorts it out.
QString SyncEngine::TokenAfterOwnWrites(const QString& token)
{
    if (token.isEmpty())
        return token;
    const std::optional<BookListing> since = dav_.SyncCollection(book_, token);
    // No answer, a full listing, or no new token: the old token stays.
    if (!since || since->full || since->token.isEmpty())
        return token;
    QHash<QString, QString> etags;
    for (const SyncLink& l : SyncState::Links())
        etags.insert(HrefKey(l.href), l.etag);
    // Every change since the token must be a card whose etag equals the one stored in its link.
    // For example, with a stored link a="1", a listed a with "1" is ours, while any listed b or a
    // with "2" is not.
    for (const CardRef& c : since->cards)
        if (c.etag.isEmpty() || etags.value(HrefKey(c.href)) != c.etag)
            return token;
    // Our own deletions drop their links, so a removal of an href that is still linked came from
    // elsewhere.
    for (const QString& r : since->removed)
        if (etags.contains(HrefKey(r)))
            return token;
    return since->token;
}

SyncReport SyncEngine::Run()
{
    // Applies at once without showing the plan, even when plan.first is set.
    return Apply(Prepare());
}

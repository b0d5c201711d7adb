/*
 * Builds and locates a sample SQLite sales database for the demo. fill creates the tables and
 * generates branches, staff, customers, products and five years of sales from a fixed-seed
 * generator, so every build gives the same data. It then adds indexes and views and writes a
 * version number last. buildDemoDatabase fills a uniquely named temporary file and renames it onto
 * the real name only once fill and the report definitions succeed. ensureDemoDatabase and
 * MakeDemoDatabase take a per-folder file lock before building, and demoDatabaseUsable uses the
 * version number to decide whether an existing file can be kept.
 */
#include "DemoDatabase.h"

#include "DbKind.h"
#include "DemoDefinitions.h"
#include "shell/AppHome.h"
#include "shell/ClsAnzini.h"
#include "shell/SafeFileWriter.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace orvalis
{

namespace
{
// A small fixed-seed generator: the data must not depend on the platform's
// random functions.
class Random
{
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    // Advances the state by a fixed step and scrambles it with xor-shifts and multiplications.
    // Unsigned 64-bit arithmetic wraps the same way on every platform, so a given seed always
    // yields the same sequence.
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Reduces a draw to 0..n-1 by remainder. between(5, 7) is 5 + below(3), giving 5, 6 or 7, and
    // chance(15) is true for the 15 draws 0..14 out of 100.
    int below(int n) { return int(next() % std::uint64_t(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    // Returns a reference into v, not a copy; callers here copy it into their own strings.
    template <typename T> const T &pick(const std::vector<T> &v) { return v[size_t(below(int(v.size())))]; }

private:
    std::uint64_t m_state;
};

using Strings = std::vector<std::string>;

// Full names are a family name, a full-width space and a given name drawn from these pools.
const Strings kFamily = {"佐藤", "鈴木", "高橋",   "田中", "伊藤", "渡辺", "山本", "中村", "小林", "加藤",
                         "吉田", "山田", "佐々木", "山口", "松本", "井上", "木村", "林",   "斎藤", "清水",
                         "山崎", "森",   "池田",   "橋本", "阿部", "石川", "前田", "藤田", "小川", "岡田"};
const Strings kGiven = {"大輔", "健太", "翔太", "拓也",   "直樹", "美咲",   "陽子", "恵子", "優子", "裕子",
                        "誠",   "浩二", "達也", "さくら", "彩",   "真由美", "和也", "亮",   "智子", "由美"};
const Strings kCompanyWord = {"東洋",   "日本", "中央", "北斗", "大和", "富士", "昭和",
                              "平和",   "光",   "旭",   "三和", "明治", "丸正", "寿",
                              "八千代", "瑞穂", "新星", "港",   "青葉", "若葉"};
// Read at the same index as kCompanyWord to give the kana reading of the chosen word. Both tables
// hold 20 entries and must keep the same order.
const Strings kCompanyKana = {"トウヨウ", "ニホン",   "チュウオウ", "ホクト",   "ヤマト",
                              "フジ",     "ショウワ", "ヘイワ",     "ヒカリ",   "アサヒ",
                              "サンワ",   "メイジ",   "マルショウ", "コトブキ", "ヤチヨ",
                              "ミズホ",   "シンセイ", "ミナト",     "アオバ",   "ワカバ"};
const Strings kCompanyTrade = {"商事", "物産", "商会", "産業", "工業",
                               "食品", "電機", "建設", "運輸", "薬品"};
const Strings kPrefecture = {"東京都", "神奈川県", "埼玉県", "千葉県", "大阪府", "京都府", "兵庫県", "愛知県",
                             "福岡県", "北海道",   "宮城県", "広島県", "静岡県", "新潟県", "長野県"};
const Strings kTown = {"中央", "本町", "栄町", "緑町", "旭町", "桜台", "東町", "西町", "南町", "北町"};
// Three of the six entries are empty, so about half the staff get no rank, and an empty rank is
// stored as NULL.
const Strings kRank = {"", "", "", "主任", "係長", "課長"};

struct Branch {
    const char *code, *name, *region, *opened;
};
const Branch kBranches[] = {
    {"B01", "札幌支店", "北海道", "1998-04-01"}, {"B02", "仙台支店", "東北", "2001-10-01"},
    {"B03", "東京本店", "関東", "1985-04-01"},   {"B04", "横浜支店", "関東", "1995-07-01"},
    {"B05", "名古屋支店", "中部", "1990-04-01"}, {"B06", "大阪支店", "関西", "1988-04-01"},
    {"B07", "広島支店", "中国", "2005-04-01"},   {"B08", "福岡支店", "九州", "1993-10-01"},
};

// Each item of a category becomes four products, each priced between minPrice and maxPrice and
// rounded down to tens.
struct Category {
    const char *code, *name;
    std::vector<const char *> items;
    const char *unit;
    int minPrice, maxPrice;
};
const std::vector<Category> kCategories = {
    {"C01",
     "文具",
     {"ボールペン", "シャープペンシル", "ノート", "ファイル", "ホッチキス", "付箋", "消しゴム"},
     "箱",
     300,
     3000},
    {"C02",
     "事務機器",
     {"シュレッダー", "ラベルプリンター", "電卓", "ラミネーター", "裁断機"},
     "台",
     3000,
     60000},
    {"C03", "家具", {"事務机", "オフィスチェア", "書庫", "会議テーブル", "ロッカー"}, "台", 15000, 120000},
    {"C04",
     "パソコン周辺",
     {"マウス", "キーボード", "モニター", "USBメモリ", "外付けディスク", "ヘッドセット"},
     "個",
     800,
     45000},
    {"C05", "用紙", {"コピー用紙Ａ４", "コピー用紙Ａ３", "封筒", "伝票", "帳簿"}, "冊", 200, 5000},
    {"C06", "飲料", {"緑茶", "ほうじ茶", "コーヒー", "ミネラルウォーター", "紅茶"}, "ケース", 1200, 4800},
    {"C07", "清掃用品", {"洗剤", "モップ", "ゴミ袋", "ペーパータオル", "消毒液"}, "箱", 400, 6000},
};
const Strings kGrades = {"スタンダード", "プレミアム", "エコ", "業務用", "ミニ"};
const Strings kSlipNotes = {"至急", "分納", "代引き", "午前着指定", "請求書別送", "年度末発注"};
const Strings kLineNotes = {"色違い", "見本品", "返品交換", "特価", "取り寄せ"};

// Wraps one sqlite3 connection and keeps the message of the latest failure. The message is never
// cleared, so fill can insert many rows without checking each one and test error() once at the
// end.
class Writer
{
public:
    explicit Writer(sqlite3 *db) : m_db(db) {}
    bool exec(const char *sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *st = nullptr;
        // On failure the returned statement is null and the message is kept for error().
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return st;
    }
    // Binds each value in order (text, integer, double or null) and runs.
    struct Value {
        // The implicit constructors let callers write a brace list such as {code, name, 3, 1.5},
        // and a default Value binds NULL.
        enum { Null, Text, Int, Real } kind = Null;
        std::string text;
        long long i = 0;
        double d = 0;
        Value() = default;
        Value(const char *t) : kind(Text), text(t) {}
        Value(std::string t) : kind(Text), text(std::move(t)) {}
        Value(int v) : kind(Int), i(v) {}
        Value(long long v) : kind(Int), i(v) {}
        Value(double v) : kind(Real), d(v) {}
    };
    bool row(sqlite3_stmt *st, const std::vector<Value> &values)
    {
        // SQLite parameters are numbered from 1, in placeholder order.
        int at = 1;
        for (const Value &v : values) {
            switch (v.kind) {
            case Value::Null:
                sqlite3_bind_null(st, at);
                break;
            case Value::Text:
                // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's temporary strings
                // may go away once this returns.
                sqlite3_bind_text(st, at, v.text.data(), int(v.text.size()), SQLITE_TRANSIENT);
                break;
            case Value::Int:
                sqlite3_bind_int64(st, at, v.i);
                break;
            case Value::Real:
                sqlite3_bind_double(st, at, v.d);
                break;
            }
            ++at;
        }
        // A completed insert reports SQLITE_DONE; anything else, such as a constraint failure, is
        // recorded.
        const bool ok = sqlite3_step(st) == SQLITE_DONE;
        if (!ok)
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        // Resetting lets the same prepared statement run again for the next row, and each call
        // rebinds every position it is given.
        sqlite3_reset(st);
        return ok;
    }
    QString error() const { return m_error; }

private:
    sqlite3 *m_db;
    QString m_error;
};

// Left-pads n with zeros to width: code("S", 7, 3) is "S007". A number wider than width is kept
// whole, so code("P", 12345, 4) is "P12345".
std::string code(const char *prefix, int n, int width)
{
    std::string digits = std::to_string(n);
    while (int(digits.size()) < width)
        digits.insert(digits.begin(), '0');
    return prefix + digits;
}

// ISO form YYYY-MM-DD, which the views rely on when they cut the year and month out of the date
// text.
std::string isoDate(const QDate &d)
{
    return d.toString(Qt::ISODate).toStdString();
}

// typeNumberFromTypeName reads the declared names CURRENCY, DOUBLE and BOOLEAN back as Currency,
// Double and Boolean. 売上明細 is keyed on slip and line number together.
const char *kSchema = R"(
CREATE TABLE 支店 (支店コード VARCHAR(4) PRIMARY KEY, 支店名 VARCHAR(20) NOT NULL, 地域 VARCHAR(10) NOT NULL, 開設日 DATE NOT NULL);
CREATE TABLE 担当者 (担当者コード VARCHAR(4) PRIMARY KEY, 担当者名 VARCHAR(20) NOT NULL, 支店コード VARCHAR(4) NOT NULL REFERENCES 支店,
  役職 VARCHAR(10), 入社日 DATE NOT NULL);
CREATE TABLE 得意先 (得意先コード VARCHAR(6) PRIMARY KEY, 得意先名 VARCHAR(40) NOT NULL, 得意先カナ VARCHAR(40) NOT NULL,
  都道府県 VARCHAR(10) NOT NULL, 住所 VARCHAR(80) NOT NULL, 電話番号 VARCHAR(20), 担当者コード VARCHAR(4) NOT NULL REFERENCES 担当者,
  与信限度額 CURRENCY NOT NULL, 取引開始日 DATE NOT NULL, 備考 TEXT);
CREATE TABLE 商品分類 (分類コード VARCHAR(4) PRIMARY KEY, 分類名 VARCHAR(20) NOT NULL);
CREATE TABLE 商品 (商品コード VARCHAR(6) PRIMARY KEY, 商品名 VARCHAR(40) NOT NULL, 分類コード VARCHAR(4) NOT NULL REFERENCES 商品分類,
  単位 VARCHAR(6) NOT NULL, 標準単価 CURRENCY NOT NULL, 原価単価 CURRENCY NOT NULL, 販売中 BOOLEAN NOT NULL);
CREATE TABLE 売上伝票 (伝票番号 INTEGER PRIMARY KEY, 売上日 DATE NOT NULL, 得意先コード VARCHAR(6) NOT NULL REFERENCES 得意先,
  担当者コード VARCHAR(4) NOT NULL REFERENCES 担当者, 支店コード VARCHAR(4) NOT NULL REFERENCES 支店, 備考 TEXT);
CREATE TABLE 売上明細 (伝票番号 INTEGER NOT NULL REFERENCES 売上伝票, 行番号 INTEGER NOT NULL,
  商品コード VARCHAR(6) NOT NULL REFERENCES 商品, 数量 INTEGER NOT NULL, 単価 CURRENCY NOT NULL, 値引率 DOUBLE NOT NULL,
  金額 CURRENCY NOT NULL, 原価 CURRENCY NOT NULL, 備考 TEXT, PRIMARY KEY (伝票番号, 行番号));
)";

// The views take year and month from the ISO date text: substr of "2023-03-15" from 1 for 7 gives
// "2023-03", and its first four characters cast to 2023. 月別売上 reports gross profit as sales minus
// cost for each month.
const char *kIndexesAndViews = R"(
CREATE INDEX 売上伝票_売上日 ON 売上伝票 (売上日);
CREATE INDEX 売上伝票_得意先 ON 売上伝票 (得意先コード);
CREATE INDEX 売上明細_商品 ON 売上明細 (商品コード);
CREATE VIEW 売上一覧 AS
  SELECT h.伝票番号, h.売上日, substr(h.売上日, 1, 7) AS 売上年月, h.支店コード, b.支店名, h.担当者コード,
         s.担当者名, h.得意先コード, c.得意先名, c.都道府県, d.行番号, d.商品コード, p.商品名, k.分類名,
         d.数量, d.単価, d.金額, d.原価, d.備考
  FROM 売上伝票 h JOIN 売上明細 d ON d.伝票番号 = h.伝票番号
  JOIN 支店 b ON b.支店コード = h.支店コード JOIN 担当者 s ON s.担当者コード = h.担当者コード
  JOIN 得意先 c ON c.得意先コード = h.得意先コード JOIN 商品 p ON p.商品コード = d.商品コード
  JOIN 商品分類 k ON k.分類コード = p.分類コード;
CREATE VIEW 得意先別年間売上 AS
  SELECT h.得意先コード, c.得意先名, CAST(substr(h.売上日, 1, 4) AS INTEGER) AS 年度,
         COUNT(DISTINCT h.伝票番号) AS 伝票数, SUM(d.金額) AS 売上金額
  FROM 売上伝票 h JOIN 売上明細 d ON d.伝票番号 = h.伝票番号 JOIN 得意先 c ON c.得意先コード = h.得意先コード
  GROUP BY h.得意先コード, c.得意先名, substr(h.売上日, 1, 4);
CREATE VIEW 月別売上 AS
  SELECT CAST(substr(h.売上日, 1, 4) AS INTEGER) AS 売上年, substr(h.売上日, 1, 7) AS 売上年月,
         COUNT(DISTINCT h.伝票番号) AS 伝票数, COUNT(*) AS 明細数, SUM(d.数量) AS 数量,
         SUM(d.金額) AS 売上金額, SUM(d.原価) AS 原価, SUM(d.金額) - SUM(d.原価) AS 粗利
  FROM 売上伝票 h JOIN 売上明細 d ON d.伝票番号 = h.伝票番号
  GROUP BY substr(h.売上日, 1, 7);
)";

// Written last: a database carries it only when complete. Raised whenever
// the tables, views or data change, so that a demo database made by an
// older program is made again (with its report definitions).
constexpr int kDemoVersion = 2;

// Everything runs in one transaction, opened here and committed at the end. On failure nothing is
// rolled back, because buildDemoDatabase then deletes the whole temporary file. That is also why
// journalling and syncing can be turned off.
bool fill(sqlite3 *db, QString &error)
{
    Writer w(db);
    // With a fixed seed, every build produces the same data.
    Random rnd(20240401);
    const auto finish = [&](sqlite3_stmt *st) { sqlite3_finalize(st); };
    if (!w.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA page_size=4096; BEGIN") ||
        !w.exec(kSchema)) {
        error = w.error();
        return false;
    }

    // Row failures here and in the loops below leave a message in the Writer, which is tested once
    // before the commit.
    sqlite3_stmt *st = w.prepare("INSERT INTO 支店 VALUES (?,?,?,?)");
    for (const Branch &b : kBranches)
        if (!w.row(st, {b.code, b.name, b.region, b.opened}))
            break;
    finish(st);

    // Staff: five to seven per branch.
    struct Staff {
        std::string code, branch;
    };
    std::vector<Staff> staff;
    st = w.prepare("INSERT INTO 担当者 VALUES (?,?,?,?,?)");
    int staffNo = 0;
    for (const Branch &b : kBranches) {
        // Eight branches with five to seven staff each give 40 to 56 staff, numbered from S001
        // across all branches.
        const int n = rnd.between(5, 7);
        for (int i = 0; i < n; ++i) {
            const std::string c = code("S", ++staffNo, 3);
            const std::string rank = rnd.pick(kRank);
            // Joining dates fall within 365 × 32 days from 1990-04-01.
            const QDate joined = QDate(1990, 4, 1).addDays(rnd.below(365 * 32));
            w.row(st, {c, rnd.pick(kFamily) + "　" + rnd.pick(kGiven), b.code,
                       rank.empty() ? Writer::Value() : Writer::Value(rank), isoDate(joined)});
            staff.push_back({c, b.code});
        }
    }
    finish(st);

    // Customers, each served by one member of staff.
    struct Customer {
        std::string code;
        size_t staff;
        int weight;
    };
    std::vector<Customer> customers;
    st = w.prepare("INSERT INTO 得意先 VALUES (?,?,?,?,?,?,?,?,?,?)");
    // 600 customers, coded T00001 to T00600.
    for (int i = 1; i <= 600; ++i) {
        const int word = rnd.below(int(kCompanyWord.size()));
        const std::string trade = rnd.pick(kCompanyTrade);
        const bool before = rnd.chance(50);
        // 株式会社 goes before or after the word and trade with even odds, giving e.g. 株式会社東洋商事 or
        // 東洋商事株式会社.
        const std::string name = before ? "株式会社" + kCompanyWord[size_t(word)] + trade
                                        : kCompanyWord[size_t(word)] + trade + "株式会社";
        const std::string pref = rnd.pick(kPrefecture);
        const std::string address = pref + rnd.pick(kTown) + std::to_string(rnd.between(1, 9)) + "丁目" +
                                    std::to_string(rnd.between(1, 30)) + "番" +
                                    std::to_string(rnd.between(1, 20)) + "号";
        // Built by appending: GCC 12 misreads "literal" + std::string&& as an
        // oversized copy (-Wstringop-overflow).
        std::string phone = "0";
        phone += std::to_string(rnd.between(3, 99));
        phone += '-';
        phone += std::to_string(rnd.between(100, 9999));
        phone += '-';
        phone += std::to_string(rnd.between(1000, 9999));
        // Each customer is tied to one staff member by index, and that member's code and branch go
        // on every slip for the customer.
        const size_t s = size_t(rnd.below(int(staff.size())));
        const long long limit = 1000000LL * rnd.between(1, 50);
        const QDate since = QDate(2000, 1, 1).addDays(rnd.below(365 * 21));
        Writer::Value note;
        if (rnd.chance(15))
            note = rnd.chance(50) ? "月末締め翌月末払い" : "要事前連絡";
        // About 5 in 100 customers get a NULL phone number.
        w.row(st, {code("T", i, 5), name, kCompanyKana[size_t(word)], pref, address,
                   rnd.chance(5) ? Writer::Value() : Writer::Value(phone), staff[s].code, limit,
                   isoDate(since), note});
        // The weight, 1 to 10, sets how often the customer is drawn for the sales below.
        customers.push_back({code("T", i, 5), s, rnd.between(1, 10)});
    }
    finish(st);

    // Categories and products.
    struct Product {
        std::string code;
        int price, unitCost;
    };
    std::vector<Product> products;
    sqlite3_stmt *cat = w.prepare("INSERT INTO 商品分類 VALUES (?,?)");
    st = w.prepare("INSERT INTO 商品 VALUES (?,?,?,?,?,?,?)");
    int productNo = 0;
    // The 38 items across all categories, four grades each, give 152 products, P0001 to P0152.
    for (const Category &c : kCategories) {
        w.row(cat, {c.code, c.name});
        for (const char *item : c.items)
            for (int g = 0; g < 4; ++g) {
                // The grade index moves with productNo, which rises once per grade, so the first
                // item gets grades 0, 2, 4 and 1.
                const std::string grade = kGrades[size_t((productNo + g) % int(kGrades.size()))];
                // A draw of 1234 becomes 1230; a cost factor of 55 to 79 percent then gives, e.g.,
                // 1230 × 60 / 100 = 738.
                const int price = (rnd.between(c.minPrice, c.maxPrice) / 10) * 10;
                const std::string pc = code("P", ++productNo, 4);
                const int unitCost = int(price * (55 + rnd.below(25)) / 100);
                w.row(st, {pc, std::string(item) + "（" + grade + "）", c.code, c.unit, price, unitCost,
                           rnd.chance(92) ? 1 : 0});
                products.push_back({pc, price, unitCost});
            }
    }
    finish(cat);
    finish(st);

    // Sales over five years: busier in March and December, quieter in
    // August; larger customers order more often.
    std::vector<size_t> weighted;
    // Each customer index appears weight times, so a uniform draw from this list picks a weight-10
    // customer ten times as often as a weight-1 one.
    for (size_t i = 0; i < customers.size(); ++i)
        for (int k = 0; k < customers[i].weight; ++k)
            weighted.push_back(i);
    sqlite3_stmt *head = w.prepare("INSERT INTO 売上伝票 VALUES (?,?,?,?,?,?)");
    sqlite3_stmt *line = w.prepare("INSERT INTO 売上明細 VALUES (?,?,?,?,?,?,?,?,?)");
    // Slip numbers start at 100001, because the counter is raised before each use.
    long long slip = 100000;
    long long lines = 0;
    // Every day from 2021-01-04 to 2025-12-30. dayOfWeek 6 and 7 are Saturday and Sunday, which
    // get no sales.
    for (QDate day(2021, 1, 4); day <= QDate(2025, 12, 30); day = day.addDays(1)) {
        if (day.dayOfWeek() >= 6)
            continue;
        int perDay = 47;
        if (day.month() == 3 || day.month() == 12)
            perDay = 68;
        else if (day.month() == 8)
            perDay = 31;
        // A spread of five either way gives 42 to 52 slips a day in an ordinary month, 63 to 73 in
        // March and December, and 26 to 36 in August.
        perDay = perDay + rnd.below(11) - 5;
        for (int k = 0; k < perDay; ++k) {
            const Customer &c = customers[weighted[size_t(rnd.below(int(weighted.size())))]];
            const Staff &s = staff[c.staff];
            ++slip;
            w.row(head, {slip, isoDate(day), c.code, s.code, s.branch,
                         rnd.chance(8) ? Writer::Value(rnd.pick(kSlipNotes)) : Writer::Value()});
            // About three slips in ten get 1 to 8 lines; the rest get 1 to 4.
            const int n = 1 + rnd.below(rnd.chance(30) ? 8 : 4);
            for (int ln = 1; ln <= n; ++ln) {
                const Product &p = products[size_t(rnd.below(int(products.size())))];
                const int qty = rnd.chance(70) ? rnd.between(1, 10) : rnd.between(11, 120);
                // About one line in five gets a discount of 5, 10 or 15 percent.
                const double discount = rnd.chance(20) ? double(rnd.between(1, 3) * 5) / 100.0 : 0.0;
                // Rounded half up by adding 0.5 and truncating: 1230 × 3 × 0.9 = 3321.0 becomes
                // 3321.
                const long long amount = (long long)(double(p.price) * qty * (1.0 - discount) + 0.5);
                // The cost of the line: what the goods cost, whatever the discount.
                const long long cost = (long long)p.unitCost * qty;
                w.row(line, {slip, ln, p.code, qty, p.price, discount, amount, cost,
                             rnd.chance(3) ? Writer::Value(rnd.pick(kLineNotes)) : Writer::Value()});
                ++lines;
            }
        }
    }
    finish(head);
    finish(line);
    const std::string version = "PRAGMA user_version = " + std::to_string(kDemoVersion);
    // error() is non-empty if any earlier prepare or row failed. The version number is written
    // after the views and just before COMMIT, so only a complete file carries it.
    if (!w.error().isEmpty() || !w.exec(kIndexesAndViews) || !w.exec(version.c_str()) || !w.exec("COMMIT")) {
        error = w.error();
        return false;
    }
    return true;
}
} // namespace

QString demoFolder()
{
    // The demo folder comes from the settings; when none is set, it is the Demo folder under the
    // application home.
    ClsAnzini settings;
    settings.Load(true);
    return settings.DemFilePath.isEmpty() ? joinPath(appHome(), QStringLiteral("Demo"))
                                          : settings.DemFilePath;
}

QString demoDatabasePath()
{
    return joinPath(demoFolder(), DemoDatabaseFileName);
}

QString DemoConnectionString()
{
    return QStringLiteral("Provider=SQLite;Data Source=") + demoDatabasePath();
}

namespace
{
// Held while the demo database is checked or built, so that concurrent
// first runs build it once and the others use the result.
class FolderLock
{
public:
    explicit FolderLock(const QString &folder)
    {
        // The lock file lives in the demo folder itself, so the lock covers one folder. It is
        // created when missing.
        const QByteArray name = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".OrvalisDemo.lock")));
        m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            // Blocks until the exclusive lock is held, retrying whenever a signal interrupts the
            // wait.
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd = -1;
};

// A complete demo database of this program: a SQLite file that carries the
// version marker written in its last step.
bool demoDatabaseUsable(const QString &path)
{
    // A file smaller than SQLite's 100-byte header cannot be a database; a missing file has size 0
    // and fails here too.
    if (QFileInfo(path).size() < 100)
        return false;
    sqlite3 *db = nullptr;
    bool ok =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_stmt *st = nullptr;
        // The version number is the last thing fill writes, so a file from an interrupted or older
        // build fails this test.
        ok = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
             sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == kDemoVersion;
        sqlite3_finalize(st);
    }
    // sqlite3_open_v2 can return a handle even when it fails, so the handle is closed in every
    // case.
    sqlite3_close(db);
    return ok;
}

// Files "OrvalisDemo.db.*.tmp" left by a build that was killed.
void removeStaleTemporaries(const QString &folder)
{
    // Matches both the temporary database and its journal. Hidden is included so leftovers are
    // listed whatever their attributes.
    const QStringList stale =
        QDir(folder).entryList({DemoDatabaseFileName + QStringLiteral(".*.tmp"),
                                DemoDatabaseFileName + QStringLiteral(".*.tmp-journal")},
                               QDir::Files | QDir::Hidden);
    for (const QString &name : stale)
        QFile::remove(QDir(folder).filePath(name));
}

bool buildDemoDatabase(const QString &folder, QString *error)
{
    QString message;
    const QString target = QDir(folder).filePath(DemoDatabaseFileName);
    // Built under a name of its own and renamed when complete: the
    // database's name never stands for a half-written file.
    const QString temporary = target + QLatin1Char('.') +
                              QString::number(QRandomGenerator::system()->generate64(), 36) +
                              QStringLiteral(".tmp");
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(temporary).constData(), &db) == SQLITE_OK;
    if (ok)
        ok = fill(db, message);
    else
        message = QString::fromUtf8(sqlite3_errmsg(db));
    // A failed close counts only when nothing failed before, so the first message is the one
    // reported.
    if (sqlite3_close(db) != SQLITE_OK && ok) {
        ok = false;
        message = QStringLiteral("デモデータベースを閉じることができません。");
    }
    // The definitions first: once the database is there, so are they.
    if (ok)
        ok = MakeDemoDefinitions(folder, &message);
    // The rename stays within one folder and puts the finished file in place of any existing file
    // of the target name.
    if (ok &&
        std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        ok = false;
        message = QStringLiteral("デモデータベースを置けません: %1").arg(target);
    }
    // On any failure the partial file and its journal are removed and the message is passed on.
    if (!ok) {
        QFile::remove(temporary);
        QFile::remove(temporary + QStringLiteral("-journal"));
        if (error)
            *error = message;
    }
    return ok;
}

bool makeFolder(const QString &folder, QString *error)
{
    // A folder that cannot be made becomes a message naming it.
    if (makeOwnerOnlyFolder(folder))
        return true;
    if (error)
        *error = QStringLiteral("フォルダーを作成できません: %1").arg(folder);
    return false;
}
} // namespace

// Always builds afresh under the folder lock, replacing any database already there.
bool MakeDemoDatabase(const QString &folder, QString *error)
{
    if (!makeFolder(folder, error))
        return false;
    FolderLock lock(folder);
    // Run under the lock, which both builders here take first, so any temporary still present
    // belongs to a build that is not running.
    removeStaleTemporaries(folder);
    return buildDemoDatabase(folder, error);
}

bool ensureDemoDatabase(QString *error)
{
    const QString folder = demoFolder();
    // Checked first without the lock, so an existing current database is used without waiting.
    if (demoDatabaseUsable(demoDatabasePath()))
        return true;
    if (!makeFolder(folder, error))
        return false;
    // Another process may be building it: wait for it, then use its result.
    FolderLock lock(folder);
    // Checked again under the lock, because the process that held it may have just finished the
    // build.
    if (demoDatabaseUsable(demoDatabasePath()))
        return true;
    removeStaleTemporaries(folder);
    return buildDemoDatabase(folder, error);
}

} // namespace orvalis

/*
 * Turns a raw deflate stream into bytes, block by block, under an output limit set by the caller.
 * run reads each block's header and hands over to stored, fixed or dynamic; the last two prepare a
 * pair of Huffman tables and let codes expand symbols into out. They share one input position and
 * a small bit buffer, so input must be consumed strictly in stream order. Bad input throws the
 * internal Failure, which inflateRaw catches and turns into part of the result.
 */
#include "workspace/archive/Inflate.h"

#include <array>
#include <cstdint>

// A plain decoder written from RFC 1951: canonical Huffman codes decoded bit by bit from
// their counts per length, which keeps it short and easy to check, and fast enough for
// the sketches and libraries a program holds.

namespace orvelin {
namespace {

constexpr int kMaxBits = 15;       // longest code
constexpr int kMaxLiterals = 286;  // literal/length codes
constexpr int kMaxDistances = 30;  // distance codes
// The fixed code gives lengths to 288 symbols, two more than a dynamic block may define, so this
// larger number sizes the symbol table.
constexpr int kFixedLiterals = 288;

struct Failure {
    InflateFailure why;
};

// A canonical code needs no stored code values, as the counts imply them. Lengths 2, 1, 3, 3 for
// symbols 0 to 3 give counts 1, 1, 2 for lengths 1 to 3 and the symbol order 1, 0, 2, 3.
struct Huffman {
    std::array<std::uint16_t, kMaxBits + 1> count{}; // codes of each length
    std::array<std::uint16_t, kFixedLiterals> symbol{}; // symbols ordered by code
};

class Decoder {
public:
    Decoder(std::string_view in, std::size_t limit) : in_(in), limit_(limit) {}

    void run() {
        bool last = false;
        while (!last) {
            last = bits(1) != 0;
            switch (bits(2)) {
            case 0:
                stored();
                break;
            case 1:
                fixed();
                break;
            case 2:
                dynamic();
                break;
            default:
                throw Failure{InflateFailure::BadData};
            }
        }
    }

    std::string out;
    std::size_t consumed() const { return position_; }

private:
    // Takes the next bits, lowest first, loading a byte only when the buffer runs short. Fewer
    // than 8 bits stay behind after a call, so requests of up to 13 bits fit the 32-bit value. A
    // request for 0 bits reads nothing and returns 0.
    int bits(int need) {
        std::uint32_t value = bitBuffer_;
        while (bitCount_ < need) {
            if (position_ >= in_.size())
                throw Failure{InflateFailure::Truncated};
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in_[position_++]))
                     << bitCount_;
            bitCount_ += 8;
        }
        bitBuffer_ = value >> need;
        bitCount_ -= need;
        return static_cast<int>(value & ((1u << need) - 1));
    }

    void put(char c) {
        if (out.size() >= limit_)
            throw Failure{InflateFailure::TooLarge};
        out.push_back(c);
    }

    void stored() {
        bitBuffer_ = 0; // the rest of the byte is padding
        bitCount_ = 0;
        // position_ is already at the next whole byte, because bits never loads one ahead of need.
        if (in_.size() - position_ < 4)
            throw Failure{InflateFailure::Truncated};
        const auto byte = [this](std::size_t i) {
            return static_cast<unsigned>(static_cast<unsigned char>(in_[position_ + i]));
        };
        const unsigned length = byte(0) | (byte(1) << 8);
        const unsigned complement = byte(2) | (byte(3) << 8);
        // The length is sent twice, the second time inverted: 5 comes as 0x0005 and 0xfffa.
        if (length != (~complement & 0xffffu))
            throw Failure{InflateFailure::BadData};
        position_ += 4;
        if (in_.size() - position_ < length)
            throw Failure{InflateFailure::Truncated};
        // The subtraction cannot wrap, since out never grows past limit_.
        if (limit_ - out.size() < length)
            throw Failure{InflateFailure::TooLarge};
        out.append(in_.substr(position_, length));
        position_ += length;
    }

    // Walks the lengths from short to long, keeping the first code and its table index for each.
    // With lengths 2, 1, 3, 3, the bits 1, 1, 0 pass lengths 1 and 2, then reach code 6 with first
    // 6 and index 2, which yields symbol 2.
    int decode(const Huffman& h) {
        int code = 0;  // bits read so far
        int first = 0; // first code of this length
        int index = 0; // index of the first code of this length in symbol
        for (int len = 1; len <= kMaxBits; ++len) {
            code |= bits(1);
            const int count = h.count[len];
            if (code - count < first)
                return h.symbol[index + (code - first)];
            index += count;
            first += count;
            first <<= 1;
            code <<= 1;
        }
        throw Failure{InflateFailure::BadData}; // ran out of codes
    }

    // Builds a code from its lengths. Returns the number of unused codes (0 for a
    // complete code), negative for an over-subscribed one.
    static int build(Huffman& h, const std::uint16_t* length, int n) {
        h.count.fill(0);
        for (int s = 0; s < n; ++s)
            ++h.count[length[s]];
        if (h.count[0] == n)
            return 0; // no codes: complete, but decoding fails
        // left counts the free codes at each length: it doubles with each extra bit and drops by
        // the codes used. Lengths 2, 1, 3, 3 give 1, 1, 0, a complete code.
        int left = 1;
        for (int len = 1; len <= kMaxBits; ++len) {
            left <<= 1;
            left -= h.count[len];
            if (left < 0)
                return left;
        }
        // offs holds where each length's symbols start; filling in symbol order then gives the
        // canonical order within a length.
        std::array<std::uint16_t, kMaxBits + 1> offs{};
        for (int len = 1; len < kMaxBits; ++len)
            offs[len + 1] = static_cast<std::uint16_t>(offs[len] + h.count[len]);
        for (int s = 0; s < n; ++s)
            if (length[s] != 0)
                h.symbol[offs[length[s]]++] = static_cast<std::uint16_t>(s);
        return left;
    }

    void codes(const Huffman& lencode, const Huffman& distcode) {
        static constexpr std::uint16_t base[29] = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,
                                                   15, 17, 19, 23, 27, 31, 35, 43,  51,  59,
                                                   67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr std::uint16_t extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static constexpr std::uint16_t dbase[30] = {
            1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
            193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        static constexpr std::uint16_t dextra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        for (;;) {
            int symbol = decode(lencode);
            if (symbol < 256) {
                put(static_cast<char>(symbol));
            } else if (symbol == 256) {
                return;
            } else {
                // Symbols from 257 are match lengths: 265 becomes index 8, so base 11 plus one
                // extra bit gives 11 or 12. The fixed code can also produce 286 and 287, which
                // have no entry here.
                symbol -= 257;
                if (symbol >= 29)
                    throw Failure{InflateFailure::BadData};
                const std::size_t len = base[symbol] + static_cast<std::size_t>(bits(extra[symbol]));
                const int dsym = decode(distcode);
                if (dsym >= 30)
                    throw Failure{InflateFailure::BadData};
                const std::size_t dist = dbase[dsym] + static_cast<std::size_t>(bits(dextra[dsym]));
                if (dist > out.size())
                    throw Failure{InflateFailure::BadData}; // before the start of the output
                if (limit_ - out.size() < len)
                    throw Failure{InflateFailure::TooLarge};
                // The copy goes byte by byte because the source may overlap what is being written:
                // distance 1 with length 5 repeats the last byte five times.
                for (std::size_t i = 0; i < len; ++i)
                    out.push_back(out[out.size() - dist]);
            }
        }
    }

    void fixed() {
        static const auto tables = [] {
            std::pair<Huffman, Huffman> t;
            std::array<std::uint16_t, kFixedLiterals> lengths{};
            int s = 0;
            for (; s < 144; ++s)
                lengths[s] = 8;
            for (; s < 256; ++s)
                lengths[s] = 9;
            for (; s < 280; ++s)
                lengths[s] = 7;
            for (; s < kFixedLiterals; ++s)
                lengths[s] = 8;
            build(t.first, lengths.data(), kFixedLiterals);
            for (s = 0; s < kMaxDistances; ++s)
                lengths[s] = 5;
            // The result is not tested: 30 distance codes of 5 bits leave two of the 32 unused,
            // and decode finds no symbol for those.
            build(t.second, lengths.data(), kMaxDistances);
            return t;
        }();
        codes(tables.first, tables.second);
    }

    void dynamic() {
        static constexpr std::uint8_t order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                   11, 4,  12, 3, 13, 2, 14, 1, 15};
        const int nlen = bits(5) + 257;
        const int ndist = bits(5) + 1;
        const int ncode = bits(4) + 4;
        if (nlen > kMaxLiterals || ndist > kMaxDistances)
            throw Failure{InflateFailure::BadData};
        std::array<std::uint16_t, kMaxLiterals + kMaxDistances> lengths{};
        int index = 0;
        for (; index < ncode; ++index)
            lengths[order[index]] = static_cast<std::uint16_t>(bits(3));
        for (; index < 19; ++index)
            lengths[order[index]] = 0;
        Huffman lencode, distcode;
        if (build(lencode, lengths.data(), 19) != 0)
            throw Failure{InflateFailure::BadData}; // the code-length code must be complete
        index = 0;
        // Literal and distance lengths form one run, so a repeat may cross from one into the
        // other. lencode holds the code-length code until this loop ends and is rebuilt only
        // afterwards.
        while (index < nlen + ndist) {
            int symbol = decode(lencode);
            if (symbol < 16) {
                lengths[index++] = static_cast<std::uint16_t>(symbol);
                continue;
            }
            std::uint16_t len = 0;
            int repeat = 0;
            if (symbol == 16) {
                if (index == 0)
                    throw Failure{InflateFailure::BadData}; // nothing to repeat
                len = lengths[index - 1];
                repeat = 3 + bits(2);
            } else if (symbol == 17) {
                repeat = 3 + bits(3);
            } else {
                repeat = 11 + bits(7);
            }
            // This also keeps the writes inside lengths, whose size is the largest total allowed,
            // 286 + 30.
            if (index + repeat > nlen + ndist)
                throw Failure{InflateFailure::BadData};
            while (repeat-- > 0)
                lengths[index++] = len;
        }
        if (lengths[256] == 0)
            throw Failure{InflateFailure::BadData}; // no end-of-block code
        // An incomplete code is allowed only for a single length-1 code.
        int left = build(lencode, lengths.data(), nlen);
        if (left < 0 || (left > 0 && nlen - lencode.count[0] != 1))
            throw Failure{InflateFailure::BadData};
        // A block without any distance code passes too, as build returns 0 for it; it can then
        // hold literals only.
        left = build(distcode, lengths.data() + nlen, ndist);
        if (left < 0 || (left > 0 && ndist - distcode.count[0] != 1))
            throw Failure{InflateFailure::BadData};
        codes(lencode, distcode);
    }

    std::string_view in_;
    std::size_t limit_;
    std::size_t position_ = 0;
    std::uint32_t bitBuffer_ = 0;
    int bitCount_ = 0;
};

} // namespace

InflateResult inflateRaw(std::string_view data, std::size_t limit) {
    Decoder decoder(data, limit);
    InflateResult result;
    try {
        decoder.run();
    } catch (const Failure& f) {
        result.failure = f.why;
    }
    // Output decoded before a failure is handed back as well, so callers must look at failure
    // before using bytes.
    result.consumed = decoder.consumed();
    result.bytes = std::move(decoder.out);
    return result;
}

} // namespace orvelin

#!/usr/bin/env bash
# Writes the corpus inputs too large to keep in the repository into <folder>/preset_text and
# <folder>/xml_shape and, wrapped in the host's state block, into <folder>/host_state.
#
#   fuzz/write_large_reproducers.sh <folder>
set -euo pipefail

# Bytes, not characters: the length field counts bytes, and some texts are no UTF-8 on purpose.
export LC_ALL=C

out=${1:?usage: $0 <folder>}
rm -rf "$out/preset_text" "$out/host_state" "$out/xml_shape"
mkdir -p "$out/preset_text" "$out/host_state" "$out/xml_shape"

note='<PARAM id="note_0" value="72"/>'

# The host's state block: the magic 0x21324356 and the text's length, both little-endian, the
# text, and a zero.
little_endian_32() {
    local n=$1
    printf "\\x$(printf %02x $((n & 255)))\\x$(printf %02x $(((n >> 8) & 255)))"
    printf "\\x$(printf %02x $(((n >> 16) & 255)))\\x$(printf %02x $(((n >> 24) & 255)))"
}

write() {
    local name=$1 text=$2
    printf '%s' "$text" > "$out/preset_text/$name"
    printf '%s' "$text" > "$out/xml_shape/$name"
    {
        little_endian_32 $((0x21324356))
        little_endian_32 "${#text}"
        printf '%s' "$text"
        printf '\0'
    } > "$out/host_state/$name"
}

repeat() {
    local count=$1 pattern=$2 i text=
    for ((i = 0; i < count; ++i)); do text+=${pattern//@/$i}; done
    printf '%s' "$text"
}

# States inside the reader's limits (256 KB, 1024 elements, 4096 attributes) but so close to one
# that the instrument's own save, which adds the modulation data and every parameter, passes it
# unless the reader takes care: what the instrument takes it must be able to take back.
write foreign_children_1000 "<Orvessandre>$note$(repeat 1000 '<y/>')</Orvessandre>"
write foreign_attributes_4000 "<Orvessandre$(repeat 4000 ' a@=""')>$note</Orvessandre>"
write parameters_1023 "<Orvessandre>$note$(repeat 1022 '<PARAM id="p@" value="0"/>')</Orvessandre>"

# Some 258 KB in one attribute, below the 256 KiB limit until the save adds its own.
padding=$(printf '%*s' 257900 '' | tr ' ' x)
write text_258_kb "<Orvessandre pad=\"$padding\">$note</Orvessandre>"

# Deep nesting behind a tag that breaks off at an unquoted value: the parser reads on from there
# as text and descends once per <a>, far deeper than the depth limit allows.
write unquoted_value_hides_nesting "<Orvessandre><a b=x\"$(repeat 20000 '<a>')\"/></Orvessandre>"

# Deep nesting behind an overlong '<' (C0 BC): a check that reads bytes sees text, the parser
# decodes '<' and descends once per level. Some 240 KB, inside the size limit.
write overlong_lt_hides_nesting "<Orvessandre>$(repeat 61440 $'\xc0\xbca>')</Orvessandre>"

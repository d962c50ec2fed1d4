/*
 * Builds the tables that link enumeration values with their stored names. A value is its own
 * index: the string at position n names the enumerator with number n, so each array must follow
 * its enum in the header entry by entry. Every enumeration gets the same four pieces: a name
 * array, a constant descriptor, a block of 32-bit words and one lookup object that ties them
 * together. Those pieces are private to this unit. Callers reach the lookup object through the
 * Names() functions at the end, which hand out a reference to the one shared instance.
 */
#include "foundation/MEnumerations.h"

namespace {

// Position is the value: "Alphablend" at 1 belongs to MColorOp::Alphablend and "AddAndOverflow" at
// 16 to the last enumerator. A string inserted in the middle would shift the later names onto the
// wrong values without a compile error, because strings and enumerators are linked by nothing but
// their order.
const char* const kMColorOpNames[] = {
    "None",
    "Alphablend",
    "Modulate",
    "Copy",
    "Overlay",
    "Color",
    "Invert",
    "Add",
    "Subtract",
    "Lighten",
    "Darken",
    "Difference",
    "IncContrast",
    "DecContrast",
    "LightenByContrast",
    "DarkenByContrast",
    "AddAndOverflow",
};

// Both counts are literals, not derived from the array, so a new name means changing them and the
// storage size below together. The empty value 1 is what makes an empty text parse as Alphablend
// instead of None. Only this table and the alignment table carry an error text; there an unknown
// name throws, with {0} as the place for an argument.
constexpr MEnumTable kMColorOpTable = {.names = kMColorOpNames,
                                       .nameCount = 17,
                                       .count = 17,
                                       .emptyValue = 1,
                                       .missValue = 0,
                                       .missError = "Invalid MColorOp identifier to parse ({0})."};

// Two words for each name the lookup knows, 34 in all. The factor must equal .count, not
// .nameCount; the two differ for MStdColor. The array has static storage and no initialiser, so it
// starts as zeros, and it is not const, so it can be written at run time.
uint32_t gMColorOpStorage[2 * 17];
// constinit makes the build fail unless this object can be initialised at compile time. A static
// object in another unit therefore finds it constructed, whatever the order of dynamic
// initialisation. Such constant initialisation cannot write to the storage array, which is an
// ordinary variable, so the words are still zero when the program starts.
constinit MEnumNameHash gMColorOpNames(kMColorOpTable, gMColorOpStorage);

// Horizontal part first, then vertical, in rows of four values: "left,top" sits at 5 = 1 + 4 * 1
// and "right,bottom" at 10 = 2 + 4 * 2. "yyy" at 3 and "xxx" at 7 fill the codes that are no
// alignment. Without them "center,top" would slide from 4 to 3 and the bit layout would no longer
// match the names.
const char* const kMAlignmentNames[] = {
    "center,center", "left,center", "right,center",  "yyy",         "center,top",   "left,top",
    "right,top",     "xxx",         "center,bottom", "left,bottom", "right,bottom",
};

// The count of 11 includes the two fillers, since it has to reach up to the highest value, 10. The
// empty value 0 is CenterCenter. Designated initialisers must keep the order in which MEnumTable
// declares its members, or the compiler rejects them.
constexpr MEnumTable kMAlignmentTable = {.names = kMAlignmentNames,
                                         .nameCount = 11,
                                         .count = 11,
                                         .emptyValue = 0,
                                         .missValue = 0,
                                         .missError = "Invalid MAlignment identifier to parse ({0})."};

uint32_t gMAlignmentStorage[2 * 11];
constinit MEnumNameHash gMAlignmentNames(kMAlignmentTable, gMAlignmentStorage);

// Spelled in lower case without separators, unlike the enumerators: CaptionButton is
// "captionbutton" at 7 and HScrollBar is "hscrollbar" at 12. The text cannot be derived from the
// C++ identifier, so renaming an enumerator leaves this vocabulary as it is.
const char* const kMControlTypeNames[] = {
    "empty",       "nobackground", "window",      "panel",  "control",    "static",     "button", "captionbutton",
    "checkbox",    "tracker",      "rotator",     "knob",   "hscrollbar", "vscrollbar", "edit",   "switcher",
    "progressbar", "listbox",      "treecontrol", "tabset", "menu",       "menubar",
};

// No error text is set, and the empty and miss values are both 0, the number of Empty. The value 0
// therefore does not tell a caller whether the text was "empty", had no characters or matched no
// name.
constexpr MEnumTable kMControlTypeTable = {
    .names = kMControlTypeNames, .nameCount = 22, .count = 22, .emptyValue = 0, .missValue = 0, .missError = nullptr};

uint32_t gMControlTypeStorage[2 * 22];
constinit MEnumNameHash gMControlTypeNames(kMControlTypeTable, gMControlTypeStorage);

const char* const kMCaptionTypeNames[] = {
    "none",
    "small",
    "normal",
    "large",
};

// The value 0 used for an empty text is None, so a missing caption setting means no caption rather
// than the "normal" one at 2.
constexpr MEnumTable kMCaptionTypeTable = {
    .names = kMCaptionTypeNames, .nameCount = 4, .count = 4, .emptyValue = 0, .missValue = 0, .missError = nullptr};

uint32_t gMCaptionTypeStorage[2 * 4];
constinit MEnumNameHash gMCaptionTypeNames(kMCaptionTypeTable, gMCaptionTypeStorage);

// "ok", "cancel", "yes" and "no" occur in other tables with other numbers: "no" is 4 here, 5 among
// the cursors and 1 among the bitmaps. A number is only meaningful together with its own
// enumeration.
const char* const kMModalValueNames[] = {
    "none", "ok", "cancel", "yes", "no",
};

constexpr MEnumTable kMModalValueTable = {
    .names = kMModalValueNames, .nameCount = 5, .count = 5, .emptyValue = 0, .missValue = 0, .missError = nullptr};

uint32_t gMModalValueStorage[2 * 5];
constinit MEnumNameHash gMModalValueNames(kMModalValueTable, gMModalValueStorage);

// Three states, not a boolean: "grayed" is 2, so a test for non-zero would count it together with
// "on".
const char* const kMCheckBoxStateNames[] = {
    "off",
    "on",
    "grayed",
};

constexpr MEnumTable kMCheckBoxStateTable = {
    .names = kMCheckBoxStateNames, .nameCount = 3, .count = 3, .emptyValue = 0, .missValue = 0, .missError = nullptr};

uint32_t gMCheckBoxStateStorage[2 * 3];
constinit MEnumNameHash gMCheckBoxStateNames(kMCheckBoxStateTable, gMCheckBoxStateStorage);

// Here "Left" is 0 and "Center" is 1, while the horizontal bits of MAlignment use 0 for centre and
// 1 for left. Converting between the two needs a mapping; a cast would swap left and centre.
const char* const kMHorizontalObjectLayoutNames[] = {
    "Left",
    "Center",
    "Right",
};

constexpr MEnumTable kMHorizontalObjectLayoutTable = {.names = kMHorizontalObjectLayoutNames,
                                                      .nameCount = 3,
                                                      .count = 3,
                                                      .emptyValue = 0,
                                                      .missValue = 0,
                                                      .missError = nullptr};

uint32_t gMHorizontalObjectLayoutStorage[2 * 3];
constinit MEnumNameHash gMHorizontalObjectLayoutNames(kMHorizontalObjectLayoutTable, gMHorizontalObjectLayoutStorage);

// The same trap as in the horizontal table: "Top" is 0 here but 1 in the vertical bits of
// MAlignment. "Center" is also a horizontal name; separate tables keep the two apart.
const char* const kMVerticalObjectLayoutNames[] = {
    "Top",
    "Center",
    "Bottom",
};

constexpr MEnumTable kMVerticalObjectLayoutTable = {.names = kMVerticalObjectLayoutNames,
                                                    .nameCount = 3,
                                                    .count = 3,
                                                    .emptyValue = 0,
                                                    .missValue = 0,
                                                    .missError = nullptr};

uint32_t gMVerticalObjectLayoutStorage[2 * 3];
constinit MEnumNameHash gMVerticalObjectLayoutNames(kMVerticalObjectLayoutTable, gMVerticalObjectLayoutStorage);

// The last three are "arrowud" at 11, "arrowlr" at 12 and "hollow" at 13. The line breaks carry no
// meaning, only the running position counts.
const char* const kMStdCursorNames[] = {
    "arrow",  "wait",      "cross", "ibeam", "link",    "no",      "pen",
    "eraser", "selection", "move",  "size",  "arrowud", "arrowlr", "hollow",
};

constexpr MEnumTable kMStdCursorTable = {
    .names = kMStdCursorNames, .nameCount = 14, .count = 14, .emptyValue = 0, .missValue = 0, .missError = nullptr};

uint32_t gMStdCursorStorage[2 * 14];
constinit MEnumNameHash gMStdCursorNames(kMStdCursorTable, gMStdCursorStorage);

// The numbered sizes follow the four plain entries, so "large1" is 4 and "large4" is 7: the value
// is the digit plus 3.
const char* const kMStdFontNames[] = {
    "normal", "bold", "italic", "small", "large1", "large2", "large3", "large4",
};

constexpr MEnumTable kMStdFontTable = {
    .names = kMStdFontNames, .nameCount = 8, .count = 8, .emptyValue = 0, .missValue = 0, .missError = nullptr};

uint32_t gMStdFontStorage[2 * 8];
constinit MEnumNameHash gMStdFontNames(kMStdFontTable, gMStdFontStorage);

// The last four entries, "control" to "shortcut" at 8 to 11, can be read by position but are not
// found by name. They must stay behind the first eight, because the lookup covers a leading run of
// the array and cannot skip entries.
const char* const kMStdColorNames[] = {
    "text", "shape", "highlight", "light", "dark", "red", "green", "blue", "control", "controlitem", "info", "shortcut",
};

// The one table whose counts differ: 12 names exist and 8 take part in the lookup. Parsing "blue"
// gives 7, whereas "control" counts as an unknown name although GetName can produce it, so those
// four do not survive a round trip through text. Raising .count would change what existing texts
// parse to.
constexpr MEnumTable kMStdColorTable = {
    .names = kMStdColorNames, .nameCount = 12, .count = 8, .emptyValue = 0, .missValue = 0, .missError = nullptr};

// Sized by the 8 names of the lookup, giving 16 words, not by the 12 strings. If .count grows,
// this has to grow with it.
uint32_t gMStdColorStorage[2 * 8];
constinit MEnumNameHash gMStdColorNames(kMStdColorTable, gMStdColorStorage);

// "yes" is 0 here, so it is also the value for an empty text; there is no entry that stands for no
// bitmap.
const char* const kMStdBitmapNames[] = {
    "yes", "no", "notice", "question", "exclamation",
};

constexpr MEnumTable kMStdBitmapTable = {
    .names = kMStdBitmapNames, .nameCount = 5, .count = 5, .emptyValue = 0, .missValue = 0, .missError = nullptr};

uint32_t gMStdBitmapStorage[2 * 5];
constinit MEnumNameHash gMStdBitmapNames(kMStdBitmapTable, gMStdBitmapStorage);

// Six names to a row, so a value is row * 6 + column, both from 0: "eraser" in row 5, column 4 is
// 34. The three check box names at 47 to 49 run in the same order as MCheckBoxState. New icons
// belong at the end, after "phone" at 52, to leave the existing numbers alone.
const char* const kMStdIconNames[] = {
    "left",          "right",          "up",        "down",        "add",     "delete",
    "moveup",        "movedown",       "duplicate", "report",      "list",    "eye",
    "plus",          "minus",          "mul",       "div",         "close",   "maximize",
    "unmaximize",    "minimize",       "help",      "collapse",    "load",    "save",
    "saveas",        "deletefile",     "directory", "directoryup", "cancel",  "ok",
    "default",       "enable",         "pencil",    "selector",    "eraser",  "arrow",
    "clipboardcopy", "clipboardpaste", "process",   "play",        "pause",   "zoomin",
    "zoomout",       "zoomdefault",    "bullet1",   "bullet2",     "bullet3", "checkboxoff",
    "checkboxon",    "checkboxgrayed", "www",       "mail",        "phone",
};

// An empty text gives 0, which is Left, a real icon. A caller that wants to show nothing has to
// decide that before it parses.
constexpr MEnumTable kMStdIconTable = {
    .names = kMStdIconNames, .nameCount = 53, .count = 53, .emptyValue = 0, .missValue = 0, .missError = nullptr};

uint32_t gMStdIconStorage[2 * 53];
constinit MEnumNameHash gMStdIconNames(kMStdIconTable, gMStdIconStorage);

// Ordered from weakest to strongest, so comparing the numbers compares the priorities; "Normal" is
// in the middle at 3.
const char* const kMThreadPriorityNames[] = {
    "Idle", "Lowest", "Low", "Normal", "High", "Highest", "Critical",
};

// The value for an empty text is 0, which is Idle and not Normal. Code that reads an optional
// priority setting must supply its own default.
constexpr MEnumTable kMThreadPriorityTable = {
    .names = kMThreadPriorityNames, .nameCount = 7, .count = 7, .emptyValue = 0, .missValue = 0, .missError = nullptr};

uint32_t gMThreadPriorityStorage[2 * 7];
constinit MEnumNameHash gMThreadPriorityNames(kMThreadPriorityTable, gMThreadPriorityStorage);

// "Default" and "C" come first, then the languages in roughly alphabetical order. "Nynorsk" stands
// last at 141; moving it beside "Norwegian" at 85 would renumber everything between them. "Fiji",
// "Nauru" and "Tonga" are country names as well, with different values there.
const char* const kMLocaleLanguageNames[] = {
    "Default",     "C",          "Abkhazian",   "Afan",      "Afar",          "Afrikaans",
    "Albanian",    "Amharic",    "Arabic",      "Armenian",  "Assamese",      "Aymara",
    "Azerbaijani", "Bashkir",    "Basque",      "Bengali",   "Bhutani",       "Bihari",
    "Bislama",     "Breton",     "Bulgarian",   "Burmese",   "Byelorussian",  "Cambodian",
    "Catalan",     "Chinese",    "Corsican",    "Croatian",  "Czech",         "Danish",
    "Dutch",       "English",    "Esperanto",   "Estonian",  "Faroese",       "Fiji",
    "Finnish",     "French",     "Frisian",     "Gaelic",    "Galician",      "Georgian",
    "German",      "Greek",      "Greenlandic", "Guarani",   "Gujarati",      "Hausa",
    "Hebrew",      "Hindi",      "Hungarian",   "Icelandic", "Indonesian",    "Interlingua",
    "Interlingue", "Inuktitut",  "Inupiak",     "Irish",     "Italian",       "Japanese",
    "Javanese",    "Kannada",    "Kashmiri",    "Kazakh",    "Kinyarwanda",   "Kirghiz",
    "Korean",      "Kurdish",    "Kurundi",     "Laothian",  "Latin",         "Latvian",
    "Lingala",     "Lithuanian", "Macedonian",  "Malagasy",  "Malay",         "Malayalam",
    "Maltese",     "Maori",      "Marathi",     "Moldavian", "Mongolian",     "Nauru",
    "Nepali",      "Norwegian",  "Occitan",     "Oriya",     "Pashto",        "Persian",
    "Polish",      "Portuguese", "Punjabi",     "Quechua",   "RhaetoRomance", "Romanian",
    "Russian",     "Samoan",     "Sangho",      "Sanskrit",  "Serbian",       "SerboCroatian",
    "Sesotho",     "Setswana",   "Shona",       "Sindhi",    "Singhalese",    "Siswati",
    "Slovak",      "Slovenian",  "Somali",      "Spanish",   "Sundanese",     "Swahili",
    "Swedish",     "Tagalog",    "Tajik",       "Tamil",     "Tatar",         "Telugu",
    "Thai",        "Tibetan",    "Tigrinya",    "Tonga",     "Tsonga",        "Turkish",
    "Turkmen",     "Twi",        "Uigur",       "Ukrainian", "Urdu",          "Uzbek",
    "Vietnamese",  "Volapuk",    "Welsh",       "Wolof",     "Xhosa",         "Yiddish",
    "Yoruba",      "Zhuang",     "Zulu",        "Nynorsk",
};

// The 142 names fill 23 rows of six and a last row of four, a quick way to check the count after
// an edit.
constexpr MEnumTable kMLocaleLanguageTable = {.names = kMLocaleLanguageNames,
                                              .nameCount = 142,
                                              .count = 142,
                                              .emptyValue = 0,
                                              .missValue = 0,
                                              .missError = nullptr};

uint32_t gMLocaleLanguageStorage[2 * 142];
constinit MEnumNameHash gMLocaleLanguageNames(kMLocaleLanguageTable, gMLocaleLanguageStorage);

// The spellings are stored vocabulary, including "BosniaAndHerzegowina" and the mix of
// "SaintKittsAndNevis" with "StLucia", so evening them out would leave older texts unmatched. The
// order is not strictly alphabetical: "IvoryCoast" is at 53, between "CostaRica" and "Croatia".
// Sorting the list would renumber the values.
const char* const kMLocaleCountryNames[] = {
    "Default",
    "Afghanistan",
    "Albania",
    "Algeria",
    "AmericanSamoa",
    "Andorra",
    "Angola",
    "Anguilla",
    "Antarctica",
    "AntiguaAndBarbuda",
    "Argentina",
    "Armenia",
    "Aruba",
    "Australia",
    "Austria",
    "Azerbaijan",
    "Bahamas",
    "Bahrain",
    "Bangladesh",
    "Barbados",
    "Belarus",
    "Belgium",
    "Belize",
    "Benin",
    "Bermuda",
    "Bhutan",
    "Bolivia",
    "BosniaAndHerzegowina",
    "Botswana",
    "BouvetIsland",
    "Brazil",
    "BritishIndianOceanTerritory",
    "BruneiDarussalam",
    "Bulgaria",
    "BurkinaFaso",
    "Burundi",
    "Cambodia",
    "Cameroon",
    "Canada",
    "CapeVerde",
    "CaymanIslands",
    "CentralAfricanRepublic",
    "Chad",
    "Chile",
    "China",
    "ChristmasIsland",
    "CocosIslands",
    "Colombia",
    "Comoros",
    "DemocraticRepublicOfCongo",
    "PeoplesRepublicOfCongo",
    "CookIslands",
    "CostaRica",
    "IvoryCoast",
    "Croatia",
    "Cuba",
    "Cyprus",
    "CzechRepublic",
    "Denmark",
    "Djibouti",
    "Dominica",
    "DominicanRepublic",
    "EastTimor",
    "Ecuador",
    "Egypt",
    "ElSalvador",
    "EquatorialGuinea",
    "Eritrea",
    "Estonia",
    "Ethiopia",
    "FalklandIslands",
    "FaroeIslands",
    "Fiji",
    "Finland",
    "France",
    "MetropolitanFrance",
    "FrenchGuiana",
    "FrenchPolynesia",
    "FrenchSouthernTerritories",
    "Gabon",
    "Gambia",
    "Georgia",
    "Germany",
    "Ghana",
    "Gibraltar",
    "Greece",
    "Greenland",
    "Grenada",
    "Guadeloupe",
    "Guam",
    "Guatemala",
    "Guinea",
    "GuineaBissau",
    "Guyana",
    "Haiti",
    "HeardAndMcDonaldIslands",
    "Honduras",
    "HongKong",
    "Hungary",
    "Iceland",
    "India",
    "Indonesia",
    "Iran",
    "Iraq",
    "Ireland",
    "Israel",
    "Italy",
    "Jamaica",
    "Japan",
    "Jordan",
    "Kazakhstan",
    "Kenya",
    "Kiribati",
    "DemocraticRepublicOfKorea",
    "RepublicOfKorea",
    "Kuwait",
    "Kyrgyzstan",
    "Lao",
    "Latvia",
    "Lebanon",
    "Lesotho",
    "Liberia",
    "LibyanArabJamahiriya",
    "Liechtenstein",
    "Lithuania",
    "Luxembourg",
    "Macau",
    "Macedonia",
    "Madagascar",
    "Malawi",
    "Malaysia",
    "Maldives",
    "Mali",
    "Malta",
    "MarshallIslands",
    "Martinique",
    "Mauritania",
    "Mauritius",
    "Mayotte",
    "Mexico",
    "Micronesia",
    "Moldova",
    "Monaco",
    "Mongolia",
    "Montserrat",
    "Morocco",
    "Mozambique",
    "Myanmar",
    "Namibia",
    "Nauru",
    "Nepal",
    "Netherlands",
    "NetherlandsAntilles",
    "NewCaledonia",
    "NewZealand",
    "Nicaragua",
    "Niger",
    "Nigeria",
    "Niue",
    "NorfolkIsland",
    "NorthernMarianaIslands",
    "Norway",
    "Oman",
    "Pakistan",
    "Palau",
    "PalestinianTerritory",
    "Panama",
    "PapuaNewGuinea",
    "Paraguay",
    "Peru",
    "Philippines",
    "Pitcairn",
    "Poland",
    "Portugal",
    "PuertoRico",
    "Qatar",
    "Reunion",
    "Romania",
    "RussianFederation",
    "Rwanda",
    "SaintKittsAndNevis",
    "StLucia",
    "StVincentAndTheGrenadines",
    "Samoa",
    "SanMarino",
    "SaoTomeAndPrincipe",
    "SaudiArabia",
    "Senegal",
    "Seychelles",
    "SierraLeone",
    "Singapore",
    "Slovakia",
    "Slovenia",
    "SolomonIslands",
    "Somalia",
    "SouthAfrica",
    "SouthGeorgiaAndTheSouthSandwichIslands",
    "Spain",
    "SriLanka",
    "StHelena",
    "StPierreAndMiquelon",
    "Sudan",
    "Suriname",
    "SvalbardAndJanMayenIslands",
    "Swaziland",
    "Sweden",
    "Switzerland",
    "SyrianArabRepublic",
    "Taiwan",
    "Tajikistan",
    "Tanzania",
    "Thailand",
    "Togo",
    "Tokelau",
    "Tonga",
    "TrinidadAndTobago",
    "Tunisia",
    "Turkey",
    "Turkmenistan",
    "TurksAndCaicosIslands",
    "Tuvalu",
    "Uganda",
    "Ukraine",
    "UnitedArabEmirates",
    "UnitedKingdom",
    "UnitedStates",
    "UnitedStatesMinorOutlyingIslands",
    "Uruguay",
    "Uzbekistan",
    "Vanuatu",
    "VaticanCityState",
    "Venezuela",
    "VietNam",
    "BritishVirginIslands",
    "USVirginIslands",
    "WallisAndFutunaIslands",
    "WesternSahara",
    "Yemen",
    "Yugoslavia",
    "Zambia",
    "Zimbabwe",
};

// The last valid value is 240, Zimbabwe. An empty text gives 0, the Default entry, so it does not
// select a particular country.
constexpr MEnumTable kMLocaleCountryTable = {.names = kMLocaleCountryNames,
                                             .nameCount = 241,
                                             .count = 241,
                                             .emptyValue = 0,
                                             .missValue = 0,
                                             .missError = nullptr};

uint32_t gMLocaleCountryStorage[2 * 241];
constinit MEnumNameHash gMLocaleCountryNames(kMLocaleCountryTable, gMLocaleCountryStorage);

}  // namespace

// No "template <>" appears here because the class is already fully specialised in the header, and
// its members are defined like those of an ordinary class. The returned object lives for the whole
// program, so callers may keep the reference.
const MEnumNameHash& MEnumDeclaration<MColorOp>::Names() noexcept { return gMColorOpNames; }

const MEnumNameHash& MEnumDeclaration<MAlignment>::Names() noexcept { return gMAlignmentNames; }

const MEnumNameHash& MEnumDeclaration<MControlType>::Names() noexcept { return gMControlTypeNames; }

const MEnumNameHash& MEnumDeclaration<MCaptionType>::Names() noexcept { return gMCaptionTypeNames; }

const MEnumNameHash& MEnumDeclaration<MModalValue>::Names() noexcept { return gMModalValueNames; }

const MEnumNameHash& MEnumDeclaration<MCheckBoxState>::Names() noexcept { return gMCheckBoxStateNames; }

const MEnumNameHash& MEnumDeclaration<MHorizontalObjectLayout>::Names() noexcept {
  return gMHorizontalObjectLayoutNames;
}

const MEnumNameHash& MEnumDeclaration<MVerticalObjectLayout>::Names() noexcept { return gMVerticalObjectLayoutNames; }

const MEnumNameHash& MEnumDeclaration<MStdCursor>::Names() noexcept { return gMStdCursorNames; }

const MEnumNameHash& MEnumDeclaration<MStdFont>::Names() noexcept { return gMStdFontNames; }

// The object returned here knows 12 names by position but only 8 by text, so a loop over the names
// needs to choose the right limit.
const MEnumNameHash& MEnumDeclaration<MStdColor>::Names() noexcept { return gMStdColorNames; }

const MEnumNameHash& MEnumDeclaration<MStdBitmap>::Names() noexcept { return gMStdBitmapNames; }

const MEnumNameHash& MEnumDeclaration<MStdIcon>::Names() noexcept { return gMStdIconNames; }

const MEnumNameHash& MEnumDeclaration<MThreadPriority>::Names() noexcept { return gMThreadPriorityNames; }

const MEnumNameHash& MEnumDeclaration<MLocaleLanguage>::Names() noexcept { return gMLocaleLanguageNames; }

const MEnumNameHash& MEnumDeclaration<MLocaleCountry>::Names() noexcept { return gMLocaleCountryNames; }

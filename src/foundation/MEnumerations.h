/*
 * Declares enumerations that can be converted to and from text, each paired with a specialisation
 * of MEnumDeclaration whose static Names() leads to its lookup object. The generic MEnumNames
 * front end is used with the enum type alone, so the type selects the table at compile time. No
 * enumerator has an explicit number; its place in the list is both its value and the index of its
 * string in the source file. Adding one therefore means editing the enum, the string array, its
 * counts and its storage size in step.
 */
#pragma once
// The enumerations whose settings are stored by name, with their name
// tables. The names are the vocabulary of stored files and of style and
// control definitions: never change or reorder one.
//
// Enumerations that belong to a class elsewhere are declared here under a
// flat name; the owning class takes them over with an alias, for instance
// `using Priority = MThreadPriority;` in MThread. The processing side's
// enumerations are declared beside their owners.
//
//   MString name = MEnumNames<MColorOp>::GetName(MColorOp::Alphablend);
//   MColorOp op = MEnumNames<MColorOp>::ParseName(text);

#include "foundation/MEnumNameHash.h"

#include <cstdint>

// An empty text gives Alphablend; an unknown name throws "Invalid MColorOp identifier to parse ({0}).".
enum class MColorOp : int32_t {
  // None is 0, yet it is not what an empty text gives; it has to be written out as "None" to be
  // chosen.
  None,
  Alphablend,
  Modulate,
  Copy,
  Overlay,
  Color,
  Invert,
  Add,
  Subtract,
  Lighten,
  Darken,
  Difference,
  IncContrast,
  DecContrast,
  LightenByContrast,
  DarkenByContrast,
  // Value 16, the upper end of the table. A new operation goes after it, with 17 raised to 18 in
  // the counts and in the storage size.
  AddAndOverflow,
};

// The specialisation must be visible before code uses MEnumDeclaration for this type, otherwise
// the program is ill-formed. Including this header, rather than repeating the enum elsewhere,
// ensures that.
template <>
struct MEnumDeclaration<MColorOp> {
  static const MEnumNameHash& Names() noexcept;
};

// An empty text gives CenterCenter; an unknown name throws "Invalid MAlignment identifier to parse ({0}).".
// Low two bits horizontal (0 centre, 1 left, 2 right), next two vertical
// (0 centre, 1 top, 2 bottom); 3 and 7 are no alignment ("yyy", "xxx").
enum class MAlignment : uint8_t {
  CenterCenter,
  LeftCenter,
  RightCenter,
  // Horizontal bits of 3 have no meaning. The enumerator exists to hold the number, so that
  // CenterTop becomes 4 and the vertical bits start where they should.
  Unused3,
  CenterTop,
  // 5 is binary 0101: low bits 01 for left, next bits 01 for top. Masking with 3 gives the
  // horizontal part, and shifting right by 2 gives the vertical part.
  LeftTop,
  RightTop,
  Unused7,
  CenterBottom,
  LeftBottom,
  // 10 is binary 1010, right and bottom. It is the highest value, since 11 would again have the
  // meaningless horizontal code 3.
  RightBottom,
};

template <>
struct MEnumDeclaration<MAlignment> {
  static const MEnumNameHash& Names() noexcept;
};

// The order is part of the format through the name table. Related kinds are neighbours, such as
// the two scroll bars at 12 and 13, but the values form no hierarchy that could be tested by
// range.
enum class MControlType : int32_t {
  Empty,
  NoBackground,
  Window,
  Panel,
  Control,
  Static,
  Button,
  CaptionButton,
  CheckBox,
  Tracker,
  Rotator,
  Knob,
  HScrollBar,
  VScrollBar,
  Edit,
  Switcher,
  ProgressBar,
  ListBox,
  TreeControl,
  TabSet,
  Menu,
  MenuBar,
};

template <>
struct MEnumDeclaration<MControlType> {
  static const MEnumNameHash& Names() noexcept;
};

// None is 0, so a value-initialised variable means no caption. The sizes after it grow with the
// number.
enum class MCaptionType : int32_t {
  None,
  Small,
  Normal,
  Large,
};

template <>
struct MEnumDeclaration<MCaptionType> {
  static const MEnumNameHash& Names() noexcept;
};

// None at 0 differs from No at 4: the first is no answer yet or no button, the second is an
// answer. Testing the value as if it were a boolean would take Cancel and No for agreement.
enum class MModalValue : int32_t {
  None,
  Ok,
  Cancel,
  Yes,
  No,
};

template <>
struct MEnumDeclaration<MModalValue> {
  static const MEnumNameHash& Names() noexcept;
};

enum class MCheckBoxState : int32_t {
  Off,
  On,
  Grayed,
};

template <>
struct MEnumDeclaration<MCheckBoxState> {
  static const MEnumNameHash& Names() noexcept;
};

// Numbered from left to right, starting at 0. The horizontal bits of MAlignment have centre at 0,
// so values must not be cast between the two types.
enum class MHorizontalObjectLayout : int32_t {
  Left,
  Center,
  Right,
};

template <>
struct MEnumDeclaration<MHorizontalObjectLayout> {
  static const MEnumNameHash& Names() noexcept;
};

// Numbered from top to bottom. Center is 1 here and in the horizontal enum, but these are scoped
// enums, so the compiler refuses to mix them without a cast.
enum class MVerticalObjectLayout : int32_t {
  Top,
  Center,
  Bottom,
};

template <>
struct MEnumDeclaration<MVerticalObjectLayout> {
  static const MEnumNameHash& Names() noexcept;
};

// Position matters, not the identifier: ArrowUD is stored as "arrowud" and IBeam as "ibeam". Arrow
// at 0 is also the value for an empty text.
enum class MStdCursor : int32_t {
  Arrow,
  Wait,
  Cross,
  IBeam,
  Link,
  No,
  Pen,
  Eraser,
  Selection,
  Move,
  Size,
  ArrowUD,
  ArrowLR,
  Hollow,
};

template <>
struct MEnumDeclaration<MStdCursor> {
  static const MEnumNameHash& Names() noexcept;
};

// Normal is 0, so an empty font name falls back to the plain font.
enum class MStdFont : int32_t {
  Normal,
  Bold,
  Italic,
  Small,
  Large1,
  Large2,
  Large3,
  Large4,
};

template <>
struct MEnumDeclaration<MStdFont> {
  static const MEnumNameHash& Names() noexcept;
};

// The last four are read by position only; the name lookup knows the first eight.
enum class MStdColor : int32_t {
  Text,
  Shape,
  Highlight,
  Light,
  Dark,
  Red,
  Green,
  Blue,
  // From here on the names lie outside the lookup. The value 8 can be turned into "control", but
  // the text "control" does not parse back to 8. A colour that must be readable from a definition
  // has to be among the first eight.
  Control,
  ControlItem,
  Info,
  Shortcut,
};

template <>
struct MEnumDeclaration<MStdColor> {
  static const MEnumNameHash& Names() noexcept;
};

// Yes and No are 0 and 1, the reverse of a boolean, and differ from MModalValue, where they are 3
// and 4.
enum class MStdBitmap : int32_t {
  Yes,
  No,
  Notice,
  Question,
  Exclamation,
};

template <>
struct MEnumDeclaration<MStdBitmap> {
  static const MEnumNameHash& Names() noexcept;
};

// Left is 0 and doubles as the result for an empty text. The enum has 53 entries, matching the
// table count; an icon added here without its string would have a value beyond the end of the name
// array.
enum class MStdIcon : int32_t {
  Left,
  Right,
  Up,
  Down,
  Add,
  Delete,
  MoveUp,
  MoveDown,
  Duplicate,
  Report,
  List,
  Eye,
  Plus,
  Minus,
  Mul,
  Div,
  Close,
  Maximize,
  Unmaximize,
  Minimize,
  Help,
  Collapse,
  Load,
  Save,
  SaveAs,
  DeleteFile,
  Directory,
  DirectoryUp,
  Cancel,
  Ok,
  Default,
  Enable,
  Pencil,
  Selector,
  Eraser,
  Arrow,
  ClipboardCopy,
  ClipboardPaste,
  Process,
  Play,
  Pause,
  ZoomIn,
  ZoomOut,
  ZoomDefault,
  Bullet1,
  Bullet2,
  Bullet3,
  // Off, on and grayed are 47, 48 and 49, which equals 47 plus the matching MCheckBoxState number.
  // Keep the three together and in this order.
  CheckBoxOff,
  CheckBoxOn,
  CheckBoxGrayed,
  Www,
  Mail,
  Phone,
};

template <>
struct MEnumDeclaration<MStdIcon> {
  static const MEnumNameHash& Names() noexcept;
};

// MThread::Priority.
enum class MThreadPriority : int32_t {
  Idle,
  Lowest,
  Low,
  // Value 3, the middle of seven levels. It is not the zero value: a value-initialised priority is
  // Idle.
  Normal,
  High,
  Highest,
  Critical,
};

template <>
struct MEnumDeclaration<MThreadPriority> {
  static const MEnumNameHash& Names() noexcept;
};

// MLocale::Language.
enum class MLocaleLanguage : int32_t {
  Default,
  // Follows Default and precedes the alphabetical run, which starts with Abkhazian at 2.
  C,
  Abkhazian,
  Afan,
  Afar,
  Afrikaans,
  Albanian,
  Amharic,
  Arabic,
  Armenian,
  Assamese,
  Aymara,
  Azerbaijani,
  Bashkir,
  Basque,
  Bengali,
  Bhutani,
  Bihari,
  Bislama,
  Breton,
  Bulgarian,
  Burmese,
  Byelorussian,
  Cambodian,
  Catalan,
  Chinese,
  Corsican,
  Croatian,
  Czech,
  Danish,
  Dutch,
  English,
  Esperanto,
  Estonian,
  Faroese,
  Fiji,
  Finnish,
  French,
  Frisian,
  Gaelic,
  Galician,
  Georgian,
  German,
  Greek,
  Greenlandic,
  Guarani,
  Gujarati,
  Hausa,
  Hebrew,
  Hindi,
  Hungarian,
  Icelandic,
  Indonesian,
  Interlingua,
  Interlingue,
  Inuktitut,
  Inupiak,
  Irish,
  Italian,
  Japanese,
  Javanese,
  Kannada,
  Kashmiri,
  Kazakh,
  Kinyarwanda,
  Kirghiz,
  Korean,
  Kurdish,
  Kurundi,
  Laothian,
  Latin,
  Latvian,
  Lingala,
  Lithuanian,
  Macedonian,
  Malagasy,
  Malay,
  Malayalam,
  Maltese,
  Maori,
  Marathi,
  Moldavian,
  Mongolian,
  Nauru,
  Nepali,
  Norwegian,
  Occitan,
  Oriya,
  Pashto,
  Persian,
  Polish,
  Portuguese,
  Punjabi,
  Quechua,
  RhaetoRomance,
  Romanian,
  Russian,
  Samoan,
  Sangho,
  Sanskrit,
  Serbian,
  SerboCroatian,
  Sesotho,
  Setswana,
  Shona,
  Sindhi,
  Singhalese,
  Siswati,
  Slovak,
  Slovenian,
  Somali,
  Spanish,
  Sundanese,
  Swahili,
  Swedish,
  Tagalog,
  Tajik,
  Tamil,
  Tatar,
  Telugu,
  Thai,
  Tibetan,
  Tigrinya,
  Tonga,
  Tsonga,
  Turkish,
  Turkmen,
  Twi,
  Uigur,
  Ukrainian,
  Urdu,
  Uzbek,
  Vietnamese,
  Volapuk,
  Welsh,
  Wolof,
  Xhosa,
  Yiddish,
  Yoruba,
  Zhuang,
  Zulu,
  // Added position 141 at the end, out of the alphabetical order, which leaves Zulu at 140 and the
  // values before it unchanged.
  Nynorsk,
};

template <>
struct MEnumDeclaration<MLocaleLanguage> {
  static const MEnumNameHash& Names() noexcept;
};

// MLocale::Country.
enum class MLocaleCountry : int32_t {
  Default,
  Afghanistan,
  Albania,
  Algeria,
  AmericanSamoa,
  Andorra,
  Angola,
  Anguilla,
  Antarctica,
  AntiguaAndBarbuda,
  Argentina,
  Armenia,
  Aruba,
  Australia,
  Austria,
  Azerbaijan,
  Bahamas,
  Bahrain,
  Bangladesh,
  Barbados,
  Belarus,
  Belgium,
  Belize,
  Benin,
  Bermuda,
  Bhutan,
  Bolivia,
  BosniaAndHerzegowina,
  Botswana,
  BouvetIsland,
  Brazil,
  BritishIndianOceanTerritory,
  BruneiDarussalam,
  Bulgaria,
  BurkinaFaso,
  Burundi,
  Cambodia,
  Cameroon,
  Canada,
  CapeVerde,
  CaymanIslands,
  CentralAfricanRepublic,
  Chad,
  Chile,
  China,
  ChristmasIsland,
  CocosIslands,
  Colombia,
  Comoros,
  // Two separate entries at 49 and 50 have Congo in their names, just as 113 and 114 both name
  // Korea. A match on part of a name would be ambiguous.
  DemocraticRepublicOfCongo,
  PeoplesRepublicOfCongo,
  CookIslands,
  CostaRica,
  IvoryCoast,
  Croatia,
  Cuba,
  Cyprus,
  CzechRepublic,
  Denmark,
  Djibouti,
  Dominica,
  DominicanRepublic,
  EastTimor,
  Ecuador,
  Egypt,
  ElSalvador,
  EquatorialGuinea,
  Eritrea,
  Estonia,
  Ethiopia,
  FalklandIslands,
  FaroeIslands,
  Fiji,
  Finland,
  France,
  MetropolitanFrance,
  FrenchGuiana,
  FrenchPolynesia,
  FrenchSouthernTerritories,
  Gabon,
  Gambia,
  Georgia,
  Germany,
  Ghana,
  Gibraltar,
  Greece,
  Greenland,
  Grenada,
  Guadeloupe,
  Guam,
  Guatemala,
  Guinea,
  GuineaBissau,
  Guyana,
  Haiti,
  HeardAndMcDonaldIslands,
  Honduras,
  HongKong,
  Hungary,
  Iceland,
  India,
  Indonesia,
  Iran,
  Iraq,
  Ireland,
  Israel,
  Italy,
  Jamaica,
  Japan,
  Jordan,
  Kazakhstan,
  Kenya,
  Kiribati,
  DemocraticRepublicOfKorea,
  RepublicOfKorea,
  Kuwait,
  Kyrgyzstan,
  Lao,
  Latvia,
  Lebanon,
  Lesotho,
  Liberia,
  LibyanArabJamahiriya,
  Liechtenstein,
  Lithuania,
  Luxembourg,
  Macau,
  Macedonia,
  Madagascar,
  Malawi,
  Malaysia,
  Maldives,
  Mali,
  Malta,
  MarshallIslands,
  Martinique,
  Mauritania,
  Mauritius,
  Mayotte,
  Mexico,
  Micronesia,
  Moldova,
  Monaco,
  Mongolia,
  Montserrat,
  Morocco,
  Mozambique,
  Myanmar,
  Namibia,
  Nauru,
  Nepal,
  Netherlands,
  NetherlandsAntilles,
  NewCaledonia,
  NewZealand,
  Nicaragua,
  Niger,
  Nigeria,
  Niue,
  NorfolkIsland,
  NorthernMarianaIslands,
  Norway,
  Oman,
  Pakistan,
  Palau,
  PalestinianTerritory,
  Panama,
  PapuaNewGuinea,
  Paraguay,
  Peru,
  Philippines,
  Pitcairn,
  Poland,
  Portugal,
  PuertoRico,
  Qatar,
  Reunion,
  Romania,
  RussianFederation,
  Rwanda,
  SaintKittsAndNevis,
  StLucia,
  StVincentAndTheGrenadines,
  Samoa,
  SanMarino,
  SaoTomeAndPrincipe,
  SaudiArabia,
  Senegal,
  Seychelles,
  SierraLeone,
  Singapore,
  Slovakia,
  Slovenia,
  SolomonIslands,
  Somalia,
  SouthAfrica,
  SouthGeorgiaAndTheSouthSandwichIslands,
  Spain,
  SriLanka,
  StHelena,
  StPierreAndMiquelon,
  Sudan,
  Suriname,
  SvalbardAndJanMayenIslands,
  Swaziland,
  Sweden,
  Switzerland,
  SyrianArabRepublic,
  Taiwan,
  Tajikistan,
  Tanzania,
  Thailand,
  Togo,
  Tokelau,
  Tonga,
  TrinidadAndTobago,
  Tunisia,
  Turkey,
  Turkmenistan,
  TurksAndCaicosIslands,
  Tuvalu,
  Uganda,
  Ukraine,
  UnitedArabEmirates,
  UnitedKingdom,
  UnitedStates,
  UnitedStatesMinorOutlyingIslands,
  Uruguay,
  Uzbekistan,
  Vanuatu,
  VaticanCityState,
  Venezuela,
  VietNam,
  BritishVirginIslands,
  USVirginIslands,
  WallisAndFutunaIslands,
  WesternSahara,
  Yemen,
  Yugoslavia,
  Zambia,
  // Value 240, one less than the count of 241 in the table.
  Zimbabwe,
};

template <>
struct MEnumDeclaration<MLocaleCountry> {
  static const MEnumNameHash& Names() noexcept;
};

// The name-to-value function of the vertical layout placement.
inline MVerticalObjectLayout ParseVerticalObjectLayout(const MString& text) {
  return MEnumNames<MVerticalObjectLayout>::ParseName(text);
}

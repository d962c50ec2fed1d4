// Names of every enumeration in value order, as the stored files use them.
#pragma once

#include "foundation/values/MEnumerations.h"

#include <cstdint>
#include <vector>

namespace enumtest {

// One row of the table, with the enumeration's type removed: the two function pointers speak only
// MString and int32_t, so a single loop can check enumerations of unrelated types. For the row of
// MCheckBoxState, whose names are "off", "on" and "grayed", getName(1) is expected to give "on"
// and parse of "on" to give 1. The rows are written as plain brace lists in the order of these
// fields, so moving a field here means rewriting every row.
struct EnumCase {
  // The type's name as text, to tell rows apart, for example in a failure message. It is typed by
  // hand and not derived from the functions, so renaming a type leaves it unchanged.
  const char* label;
  // The position in the list is the expected value, counted from 0, so the list can have no gaps
  // and its size is the number of values covered. In MAlignment the entries "yyy" and "xxx" hold
  // positions 3 and 7; dropping "yyy" would move "center,top" from 4 to 3 and shift everything
  // after it. The same text may stand for different numbers in different rows: "Normal" is 0 in
  // MAdapterLFOMode and 3 in MThreadPriority.
  std::vector<const char*> names;
  // Gives the value as a plain number, to be compared with a position in names. There is no
  // separate sign of failure: for a text that is not a name, the caller sees whatever number
  // ParseName's answer converts to.
  int32_t (*parse)(const MString& text);
  // Takes a number and not an enumerator, so a loop counter over names can be passed directly.
  MString (*getName)(int32_t value);
};

// Turns the typed ParseName of one enumeration into an ordinary function whose signature no longer
// mentions E. That is what lets &Parse<E> fit the parse field of EnumCase for any enumeration that
// has an MEnumNames. E appears in no parameter, so it cannot be deduced and has to be written out
// at each use.
template <class E>
int32_t Parse(const MString& text) {
  // The explicit cast is needed for scoped enumerations, which do not convert to an integer by
  // themselves. With the names listed below, "button" in MControlType is expected to come out as
  // 6, as six names stand before it.
  return static_cast<int32_t>(MEnumNames<E>::ParseName(text));
}
// The way back from number to name, made into an ordinary function like Parse, so that &GetName<E>
// fits the getName field. The two pointers of a row must name the same E: the compiler accepts a
// mixed pair, because both signatures are the same for every enumeration.
template <class E>
MString GetName(int32_t value) {
  // The cast checks nothing, so a number past the last name goes on to MEnumNames as it is, and
  // the answer is that class's own affair. The qualified name selects the member function there;
  // this template does not call itself.
  return MEnumNames<E>::GetName(static_cast<E>(value));
}

// Inline, so several test sources can include this header without clashing definitions, and they
// all share one table. To cover another enumeration, add a row with its label, its names from
// value 0 upwards and the two functions for that same type. A test that loops over the result
// picks the new row up without a change.
inline const std::vector<EnumCase>& AllEnumerations() {
  // Built on the first call and kept until the program ends; the language makes that first
  // construction happen once even if threads race for it. Inside a row the commas matter: two
  // neighbouring literals without one are joined silently, so "LP 6" and "LP 12" would become a
  // single name and "LP 24" would slip from 2 to 1. The lists must not be sorted either, because
  // order is value: in MLocaleLanguage "Nynorsk" comes last, after "Zulu", and moving it to its
  // alphabetical place would renumber the languages behind it.
  static const std::vector<EnumCase> cases = {

      {"MAdapterRangeMode",
       {
           "Up and down", "Full range", "Up only", "Down only", "Interval",
       },
       &Parse<MAdapterRangeMode>, &GetName<MAdapterRangeMode>},
      {"MAdapterLFOFollowerMode",
       {
           "Linear", "Squared", "Logarithmic", "Direct",
       },
       &Parse<MAdapterLFOFollowerMode>, &GetName<MAdapterLFOFollowerMode>},
      {"MAdapterLFOEnvelopeMode",
       {
           "MIDI", "Audio",
       },
       &Parse<MAdapterLFOEnvelopeMode>, &GetName<MAdapterLFOEnvelopeMode>},
      {"MAdapterLFOMode",
       {
           "Normal", "Envelope", "MIDI Envelope", "Random", "Pitch",
       },
       &Parse<MAdapterLFOMode>, &GetName<MAdapterLFOMode>},
      {"MAdapterMultiParameterMode",
       {
           "Normal", "Switch", "Trigger", "Banks",
       },
       &Parse<MAdapterMultiParameterMode>, &GetName<MAdapterMultiParameterMode>},
      {"MAdapterMultiParameterValueMode",
       {
           "Percents", "By first parameter",
       },
       &Parse<MAdapterMultiParameterValueMode>, &GetName<MAdapterMultiParameterValueMode>},
      {"MAdapterNoteControllerMode",
       {
           "Linear", "Logarithmic", "On/Off", "On/Off (all octaves)", "Switch", "Switch (all octaves)",
       },
       &Parse<MAdapterNoteControllerMode>, &GetName<MAdapterNoteControllerMode>},
      {"MAdapterChannelMode",
       {
           "Left + Right", "Left", "Right", "Mono", "Stereo", "Mono + Stereo", "Left + Right (neg)",
           "Surround",
       },
       &Parse<MAdapterChannelMode>, &GetName<MAdapterChannelMode>},
      {"MAudioFilterType",
       {
           "Peak", "LowShelf", "HighShelf", "LowPass", "HighPass", "LowPass6", "HighPass6", "BandPass",
           "Notch",
       },
       &Parse<MAudioFilterType>, &GetName<MAudioFilterType>},
      {"MLowPassType",
       {
           "LP 6", "LP 12", "LP 24", "LP 36", "LP 48", "LP 60", "LP 72", "LP 84", "LP 96", "LP 108", "LP 120",
       },
       &Parse<MLowPassType>, &GetName<MLowPassType>},
      {"MHighPassType",
       {
           "HP 6", "HP 12", "HP 24", "HP 36", "HP 48", "HP 60", "HP 72", "HP 84", "HP 96", "HP 108", "HP 120",
       },
       &Parse<MHighPassType>, &GetName<MHighPassType>},
      {"MCrossoverGeneralizedType",
       {
           "12dB/oct", "24dB/oct", "48dB/oct", "72dB/oct", "96dB/oct", "120dB/oct",
       },
       &Parse<MCrossoverGeneralizedType>, &GetName<MCrossoverGeneralizedType>},
      {"MAttackReleaseMode",
       {
           "Slowest", "Slow", "Medium", "Fast", "Fastest", "Extreme", "Custom", "Custom (logarithmic)",
       },
       &Parse<MAttackReleaseMode>, &GetName<MAttackReleaseMode>},
      {"MReleaseTimeMode",
       {
           "Manual", "Automatic", "Automatic fast", "Linear 1", "Linear 2", "Opto",
       },
       &Parse<MReleaseTimeMode>, &GetName<MReleaseTimeMode>},
      {"MSignalGeneratorMode",
       {
           "Normal", "Harmonics",
       },
       &Parse<MSignalGeneratorMode>, &GetName<MSignalGeneratorMode>},
      {"MEnvelopeType",
       {
           "Mode 1", "Mode 2", "Mode 3", "Free 1", "Double 1", "Smooth 1", "Smooth 2", "Stairs", "Pulses",
           "Saw", "Triangles", "Sines",
       },
       &Parse<MEnvelopeType>, &GetName<MEnvelopeType>},
      {"MEnvelopeSmoothingType",
       {
           "Mode 1", "Mode 2",
       },
       &Parse<MEnvelopeSmoothingType>, &GetName<MEnvelopeSmoothingType>},
      {"MEditorMode",
       {
           "Sliders", "Knobs", "Buttons",
       },
       &Parse<MEditorMode>, &GetName<MEditorMode>},
      {"MColorOp",
       {
           "None", "Alphablend", "Modulate", "Copy", "Overlay", "Color", "Invert", "Add", "Subtract",
           "Lighten", "Darken", "Difference", "IncContrast", "DecContrast", "LightenByContrast",
           "DarkenByContrast", "AddAndOverflow",
       },
       &Parse<MColorOp>, &GetName<MColorOp>},
      {"MAlignment",
       {
           "center,center", "left,center", "right,center", "yyy", "center,top", "left,top", "right,top", "xxx",
           "center,bottom", "left,bottom", "right,bottom",
       },
       &Parse<MAlignment>, &GetName<MAlignment>},
      {"MControlType",
       {
           "empty", "nobackground", "window", "panel", "control", "static", "button", "captionbutton",
           "checkbox", "tracker", "rotator", "knob", "hscrollbar", "vscrollbar", "edit", "switcher",
           "progressbar", "listbox", "treecontrol", "tabset", "menu", "menubar",
       },
       &Parse<MControlType>, &GetName<MControlType>},
      {"MCaptionType",
       {
           "none", "small", "normal", "large",
       },
       &Parse<MCaptionType>, &GetName<MCaptionType>},
      {"MModalValue",
       {
           "none", "ok", "cancel", "yes", "no",
       },
       &Parse<MModalValue>, &GetName<MModalValue>},
      {"MCheckBoxState",
       {
           "off", "on", "grayed",
       },
       &Parse<MCheckBoxState>, &GetName<MCheckBoxState>},
      {"MHorizontalObjectLayout",
       {
           "Left", "Center", "Right",
       },
       &Parse<MHorizontalObjectLayout>, &GetName<MHorizontalObjectLayout>},
      {"MVerticalObjectLayout",
       {
           "Top", "Center", "Bottom",
       },
       &Parse<MVerticalObjectLayout>, &GetName<MVerticalObjectLayout>},
      {"MStdCursor",
       {
           "arrow", "wait", "cross", "ibeam", "link", "no", "pen", "eraser", "selection", "move", "size",
           "arrowud", "arrowlr", "hollow",
       },
       &Parse<MStdCursor>, &GetName<MStdCursor>},
      {"MStdFont",
       {
           "normal", "bold", "italic", "small", "large1", "large2", "large3", "large4",
       },
       &Parse<MStdFont>, &GetName<MStdFont>},
      {"MStdColor",
       {
           "text", "shape", "highlight", "light", "dark", "red", "green", "blue",
       },
       &Parse<MStdColor>, &GetName<MStdColor>},
      {"MStdBitmap",
       {
           "yes", "no", "notice", "question", "exclamation",
       },
       &Parse<MStdBitmap>, &GetName<MStdBitmap>},
      {"MStdIcon",
       {
           "left", "right", "up", "down", "add", "delete", "moveup", "movedown", "duplicate", "report", "list",
           "eye", "plus", "minus", "mul", "div", "close", "maximize", "unmaximize", "minimize", "help",
           "collapse", "load", "save", "saveas", "deletefile", "directory", "directoryup", "cancel", "ok",
           "default", "enable", "pencil", "selector", "eraser", "arrow", "clipboardcopy", "clipboardpaste",
           "process", "play", "pause", "zoomin", "zoomout", "zoomdefault", "bullet1", "bullet2", "bullet3",
           "checkboxoff", "checkboxon", "checkboxgrayed", "www", "mail", "phone",
       },
       &Parse<MStdIcon>, &GetName<MStdIcon>},
      {"MThreadPriority",
       {
           "Idle", "Lowest", "Low", "Normal", "High", "Highest", "Critical",
       },
       &Parse<MThreadPriority>, &GetName<MThreadPriority>},
      {"MLocaleLanguage",
       {
           "Default", "C", "Abkhazian", "Afan", "Afar", "Afrikaans", "Albanian", "Amharic", "Arabic",
           "Armenian", "Assamese", "Aymara", "Azerbaijani", "Bashkir", "Basque", "Bengali", "Bhutani",
           "Bihari", "Bislama", "Breton", "Bulgarian", "Burmese", "Byelorussian", "Cambodian", "Catalan",
           "Chinese", "Corsican", "Croatian", "Czech", "Danish", "Dutch", "English", "Esperanto", "Estonian",
           "Faroese", "Fiji", "Finnish", "French", "Frisian", "Gaelic", "Galician", "Georgian", "German",
           "Greek", "Greenlandic", "Guarani", "Gujarati", "Hausa", "Hebrew", "Hindi", "Hungarian", "Icelandic",
           "Indonesian", "Interlingua", "Interlingue", "Inuktitut", "Inupiak", "Irish", "Italian", "Japanese",
           "Javanese", "Kannada", "Kashmiri", "Kazakh", "Kinyarwanda", "Kirghiz", "Korean", "Kurdish",
           "Kurundi", "Laothian", "Latin", "Latvian", "Lingala", "Lithuanian", "Macedonian", "Malagasy",
           "Malay", "Malayalam", "Maltese", "Maori", "Marathi", "Moldavian", "Mongolian", "Nauru", "Nepali",
           "Norwegian", "Occitan", "Oriya", "Pashto", "Persian", "Polish", "Portuguese", "Punjabi", "Quechua",
           "RhaetoRomance", "Romanian", "Russian", "Samoan", "Sangho", "Sanskrit", "Serbian", "SerboCroatian",
           "Sesotho", "Setswana", "Shona", "Sindhi", "Singhalese", "Siswati", "Slovak", "Slovenian", "Somali",
           "Spanish", "Sundanese", "Swahili", "Swedish", "Tagalog", "Tajik", "Tamil", "Tatar", "Telugu",
           "Thai", "Tibetan", "Tigrinya", "Tonga", "Tsonga", "Turkish", "Turkmen", "Twi", "Uigur", "Ukrainian",
           "Urdu", "Uzbek", "Vietnamese", "Volapuk", "Welsh", "Wolof", "Xhosa", "Yiddish", "Yoruba", "Zhuang",
           "Zulu", "Nynorsk",
       },
       &Parse<MLocaleLanguage>, &GetName<MLocaleLanguage>},
      {"MLocaleCountry",
       {
           "Default", "Afghanistan", "Albania", "Algeria", "AmericanSamoa", "Andorra", "Angola", "Anguilla",
           "Antarctica", "AntiguaAndBarbuda", "Argentina", "Armenia", "Aruba", "Australia", "Austria",
           "Azerbaijan", "Bahamas", "Bahrain", "Bangladesh", "Barbados", "Belarus", "Belgium", "Belize",
           "Benin", "Bermuda", "Bhutan", "Bolivia", "BosniaAndHerzegowina", "Botswana", "BouvetIsland",
           "Brazil", "BritishIndianOceanTerritory", "BruneiDarussalam", "Bulgaria", "BurkinaFaso", "Burundi",
           "Cambodia", "Cameroon", "Canada", "CapeVerde", "CaymanIslands", "CentralAfricanRepublic", "Chad",
           "Chile", "China", "ChristmasIsland", "CocosIslands", "Colombia", "Comoros",
           "DemocraticRepublicOfCongo", "PeoplesRepublicOfCongo", "CookIslands", "CostaRica", "IvoryCoast",
           "Croatia", "Cuba", "Cyprus", "CzechRepublic", "Denmark", "Djibouti", "Dominica",
           "DominicanRepublic", "EastTimor", "Ecuador", "Egypt", "ElSalvador", "EquatorialGuinea", "Eritrea",
           "Estonia", "Ethiopia", "FalklandIslands", "FaroeIslands", "Fiji", "Finland", "France",
           "MetropolitanFrance", "FrenchGuiana", "FrenchPolynesia", "FrenchSouthernTerritories", "Gabon",
           "Gambia", "Georgia", "Germany", "Ghana", "Gibraltar", "Greece", "Greenland", "Grenada",
           "Guadeloupe", "Guam", "Guatemala", "Guinea", "GuineaBissau", "Guyana", "Haiti",
           "HeardAndMcDonaldIslands", "Honduras", "HongKong", "Hungary", "Iceland", "India", "Indonesia",
           "Iran", "Iraq", "Ireland", "Israel", "Italy", "Jamaica", "Japan", "Jordan", "Kazakhstan", "Kenya",
           "Kiribati", "DemocraticRepublicOfKorea", "RepublicOfKorea", "Kuwait", "Kyrgyzstan", "Lao", "Latvia",
           "Lebanon", "Lesotho", "Liberia", "LibyanArabJamahiriya", "Liechtenstein", "Lithuania", "Luxembourg",
           "Macau", "Macedonia", "Madagascar", "Malawi", "Malaysia", "Maldives", "Mali", "Malta",
           "MarshallIslands", "Martinique", "Mauritania", "Mauritius", "Mayotte", "Mexico", "Micronesia",
           "Moldova", "Monaco", "Mongolia", "Montserrat", "Morocco", "Mozambique", "Myanmar", "Namibia",
           "Nauru", "Nepal", "Netherlands", "NetherlandsAntilles", "NewCaledonia", "NewZealand", "Nicaragua",
           "Niger", "Nigeria", "Niue", "NorfolkIsland", "NorthernMarianaIslands", "Norway", "Oman", "Pakistan",
           "Palau", "PalestinianTerritory", "Panama", "PapuaNewGuinea", "Paraguay", "Peru", "Philippines",
           "Pitcairn", "Poland", "Portugal", "PuertoRico", "Qatar", "Reunion", "Romania", "RussianFederation",
           "Rwanda", "SaintKittsAndNevis", "StLucia", "StVincentAndTheGrenadines", "Samoa", "SanMarino",
           "SaoTomeAndPrincipe", "SaudiArabia", "Senegal", "Seychelles", "SierraLeone", "Singapore",
           "Slovakia", "Slovenia", "SolomonIslands", "Somalia", "SouthAfrica",
           "SouthGeorgiaAndTheSouthSandwichIslands", "Spain", "SriLanka", "StHelena", "StPierreAndMiquelon",
           "Sudan", "Suriname", "SvalbardAndJanMayenIslands", "Swaziland", "Sweden", "Switzerland",
           "SyrianArabRepublic", "Taiwan", "Tajikistan", "Tanzania", "Thailand", "Togo", "Tokelau", "Tonga",
           "TrinidadAndTobago", "Tunisia", "Turkey", "Turkmenistan", "TurksAndCaicosIslands", "Tuvalu",
           "Uganda", "Ukraine", "UnitedArabEmirates", "UnitedKingdom", "UnitedStates",
           "UnitedStatesMinorOutlyingIslands", "Uruguay", "Uzbekistan", "Vanuatu", "VaticanCityState",
           "Venezuela", "VietNam", "BritishVirginIslands", "USVirginIslands", "WallisAndFutunaIslands",
           "WesternSahara", "Yemen", "Yugoslavia", "Zambia", "Zimbabwe",
       },
       &Parse<MLocaleCountry>, &GetName<MLocaleCountry>},
  };
  // The reference stays valid after the return because the table is static, and callers can loop
  // over it without copying hundreds of names. It is const, so one test cannot alter the rows that
  // another one reads.
  return cases;
}

}  // namespace enumtest

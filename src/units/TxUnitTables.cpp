// The unit sets, in the order of the first type that uses each, and the unit types in
// enumeration order. Factors are written as the shortest decimal that reads back as the
// intended double; keep them exactly as they are.
#include "units/TxConv.h"

#include <array>

namespace {

// air flow: utAirFlowPrim, utAirFlowSec
constexpr TUnitDef AirFlowUnits[] = {
    {"m\xB3" "/s", "cms", "%0.3f", 1, 0},
    {"m\xB3" "/min", "cmm", "%0.2f", 60, 0},
    {"m\xB3" "/hr", "cmh", "%0.0f", 3600, 0},
    {"l/s", "lpers", "%0.0f", 1000, 0},
    {"cfm", "ft3permin", "%0.2f", 2118.8800032893155, 0},
};

// small air flow: utAirFlowSmall
constexpr TUnitDef SmallAirFlowUnits[] = {
    {"l/s", "l/s", "%0.1f", 1, 0},
    {"m\xB3" "/min", "m3/min", "%0.2f", 0.06, 0},
    {"cfm", "cfm", "%0.3f", 2.1188800032893154, 0},
};

// air flow per area: utAirFlowRate
constexpr TUnitDef AirFlowPerAreaUnits[] = {
    {"m\xB3" "/s/m\xB2", "m3/s/sqm", "%0.3f", 1, 0},
    {"m\xB3" "/min/m\xB2", "m3/min/sqm", "%0.2f", 60, 0},
    {"m\xB3" "/hr/m\xB2", "m3/hr/sqm", "%0.0f", 3600, 0},
    {"l/s/m\xB2", "l/s/sqm", "%0.0f", 1000, 0},
    {"cfm/ft\xB2", "cfm/sqft", "%0.2f", 196.8503937007874, 0},
};

// pressure: utAirPressDrop, utPressure, utPressureSteam, utWaterPressDrop
constexpr TUnitDef PressureUnits[] = {
    {"kPa", "kPa", "%0.3f", 1, 0},
    {"Pa", "Pa", "%0.0f", 1000, 0},
    {"Psi", "Psi", "%0.4f", 0.1450376807894691, 0},
    {"Bar", "Bar", "%0.5f", 0.01, 0},
    {"Atm", "Atm", "%0.5f", 0.00986923, 0},
    {"InchWg", "InchWg", "%0.4f", 4.014630759755623, 0},
    {"InchHg", "InchHg", "%0.4f", 0.295, 0},
    {"mHead", "mHead", "%0.4f", 0.10197162129779283, 0},
};

// altitude: utAltitude
constexpr TUnitDef AltitudeUnits[] = {
    {"m", "metres", "%0.1f", 1, 0},
    {"ft", "feet", "%0.1f", 3.2808398950131235, 0},
};

// angular speed: utAngularSpeed
constexpr TUnitDef AngularSpeedUnits[] = {
    {"rpm", "revpermin", "%0.0f", 1, 0},
    {"Rad/s", "Radpers", "%0.3f", 0.10471975511965978, 0},
    {"Rev/s", "revps", "%0.0f", 0.016666666666666666, 0},
};

// area: utArea
constexpr TUnitDef AreaUnits[] = {
    {"m\xB2", "sqm", "%0.1f", 1, 0},
    {"cm\xB2", "sqcm", "%0.1f", 10000, 0},
    {"mm\xB2", "sqmm", "%0.0f", 1000000, 0},
    {"inch\xB2", "sqinch", "%0.2f", 1550.0031000062, 0},
    {"ft\xB2", "sqft", "%0.1f", 10.763910416709722, 0},
};

// condensate rate: utCondensateRate
constexpr TUnitDef CondensateRateUnits[] = {
    {"g/s", "GramPerSec", "%0.1f", 1, 0},
    {"kg/s", "KGperSec", "%0.4f", 0.001, 0},
    {"kg/min", "kgpermin", "%0.3f", 0.06, 0},
    {"lb/hr", "lbperhr", "%0.3f", 7.936641438655593, 0},
};

// conductance: utConductance
constexpr TUnitDef ConductanceUnits[] = {
    {"kW/\xB0" "C", "kWperdegC", "%0.3f", 1, 0},
    {"W/\xB0" "C", "WperdegC", "%0.0f", 1000, 0},
    {"MBH/\xB0" "F", "MBHperdegF", "%0.3f", 1.8956339758268757, 0},
    {"Btu/h\xB0" "F", "BtuperhrdegF", "%0.0f", 1895.6339758268755, 0},
};

// conductivity: utConductivity
constexpr TUnitDef ConductivityUnits[] = {
    {"kW/mK", "kWpermK", "%0.6g", 1, 0},
    {"W/mK", "WpermK", "%0.6g", 1000, 0},
    {"mW/mK", "mWpermK", "%0.6g", 1000000, 0},
    {"Btu/hr\xB7" "ft\xB0" "F", "BtuperhrftdegF", "%0.6g", 577.7, 0},
};

// density: utDensity
constexpr TUnitDef DensityUnits[] = {
    {"kg/m\xB3", "kgperm3", "%0.5g", 1, 0},
    {"mg/L", "mgperl", "%0.1g", 1000, 0},
    {"lb/ft\xB3", "lbperft3", "%0.4g", 0.06242796057614461, 0},
};

// diameter: utDiameter
constexpr TUnitDef DiameterUnits[] = {
    {"m", "metres", "%0.3f", 1, 0},
    {"mm", "millimetres", "%0.0f", 1000, 0},
    {"inch", "inches", "%0.2f", 39.37007874015748, 0},
    {"1/8\"", "eighthsOfAnInch", "%0.0f", 314.96062992125985, 0},
    {"ft", "feet", "%0.3f", 3.2808398950131235, 0},
};

// duty: utDutyPrim, utDutySec
constexpr TUnitDef DutyUnits[] = {
    {"kW", "kiloWatts", "%0.3f", 1, 0},
    {"W", "Watts", "%0.0f", 1000, 0},
    {"Btu/hr", "Btuperhr", "%0.0f", 3412.141156488376, 0},
    {"MBh", "Mega Btuperhr", "%0.3f", 3.412141156488376, 0},
    {"kcal/hr", "kcalperhr", "%0.1f", 859.184, 0},
};

// duty per area: utDutyRate
constexpr TUnitDef DutyPerAreaUnits[] = {
    {"W/m\xB2", "W/sqm", "%0.1f", 1, 0},
    {"kW/m\xB2", "kW/sqm", "%0.3f", 0.001, 0},
    {"Btu/hr\xB7" "ft\xB2", "Btu/hrsqft", "%0.1f", 0.31699828634688587, 0},
    {"MBh/ft\xB2", "MBh/sqft", "%0.3f", 0.00031699828634688585, 0},
    {"kcal/hr\xB7" "ft\xB2", "kcal/hrsqft", "%0.1f", 0.07982080551936, 0},
};

// energy: utEnergy
constexpr TUnitDef EnergyUnits[] = {
    {"kJ", "kJ", "%0.3f", 1, 0},
    {"J", "J", "%0.0f", 1000, 0},
    {"kW-hr", "kWhr", "%0.5g", 0.0002777777777777778, 0},
    {"W-hr", "Whr", "%0.5g", 0.2777777777777778, 0},
    {"Btu", "Btu", "%0.5g", 0.9478169879134378, 0},
};

// enthalpy: utEnthalpy
constexpr TUnitDef EnthalpyUnits[] = {
    {"kJ/kg", "kJperkg", "%0.1f", 1, 0},
    {"Btu/lb", "Btuperlb", "%0.1f", 0.4299226139294927, 0},
};

// fin density: utFinDensity
constexpr TUnitDef FinDensityUnits[] = {
    {"fpi", "fpi", "%0.4f", 1, 0},
    {"fin/mm", "fin/mm", "%0.5f", 0.03937007874015748, 0},
    {"fins/m", "fins/m", "%0.3f", 39.37007874015748, 0},
    {"fins/ft", "fins/ft", "%0.3f", 12, 0},
};

// heat of respiration: utHeatOfRespir
constexpr TUnitDef HeatOfRespirationUnits[] = {
    {"kJ/kg/day", "kJperkgperday", "%0.2f", 1, 0},
    {"Btu/lb/day", "Btuperlbperday", "%0.2f", 0.4299226139294927, 0},
};

// heat transfer coefficient: utHeatTransCoeff
constexpr TUnitDef HeatTransferCoefficientUnits[] = {
    {"W/m\xB2" "\xB0" "C", "W/sqmdegC", "%0.5g", 1, 0},
    {"Btu/hr\xB7" "ft\xB2" "\xB0" "F", "Btu/hrsqftdegF", "%0.5g", 0.17611835153222966, 0},
};

// humidity: utHumidity
constexpr TUnitDef HumidityUnits[] = {
    {"kg/kg", "kgperkg", "%0.4f", 1, 0},
    {"g/kg", "gperkg", "%0.2f", 1000, 0},
    {"gr/lb", "grperlb", "%0.1f", 7000, 0},
};

// long length: utLengthBig
constexpr TUnitDef LongLengthUnits[] = {
    {"m", "metres", "%0.2f", 1, 0},
    {"ft", "feet", "%0.1f", 3.2808398950131235, 0},
};

// length: utLengthMeasure, utLengthPrim, utLengthSec
constexpr TUnitDef LengthUnits[] = {
    {"m", "metres", "%0.3f", 1, 0},
    {"cm", "centimetres", "%0.2f", 100, 0},
    {"mm", "millimetres", "%0.1f", 1000, 0},
    {"inch", "inches", "%0.2f", 39.37007874015748, 0},
    {"ft", "feet", "%0.3f", 3.2808398950131235, 0},
};

// short length: utLengthSmall
constexpr TUnitDef ShortLengthUnits[] = {
    {"mm", "millimetres", "%0.4f", 1, 0},
    {"um", "micrometres", "%0.1f", 1000, 0},
    {"Thou\"", "Thousandths", "%0.3f", 39.37007874015748, 0},
};

// mass: utMass
constexpr TUnitDef MassUnits[] = {
    {"kg", "kg", "%0.0f", 1, 0},
    {"ton SI", "tonSI", "%0.3f", 0.001, 0},
    {"lb", "lb", "%0.1f", 2.2046226218487757, 0},
};

// mass flow: utMassFlow, utMassFlowGas
constexpr TUnitDef MassFlowUnits[] = {
    {"kg/s", "kgpers", "%0.3f", 1, 0},
    {"g/s", "gpers", "%0.0f", 1000, 0},
    {"kg/hr", "kgperhr", "%0.1f", 3600, 0},
    {"lb/s", "lbpers", "%0.4f", 2.2046226218487757, 0},
    {"lb/min", "lbpermin", "%0.2f", 132.27735731092656, 0},
    {"lb/hr", "lbperhr", "%0.0f", 7936.6414386555925, 0},
};

// mass flux: utMassFlux
constexpr TUnitDef MassFluxUnits[] = {
    {"kg/m\xB2" "s", "kg/sqms", "%0.3f", 1, 0},
    {"g/m\xB2" "s", "g/sqms", "%0.0f", 1000, 0},
    {"kg/m\xB2" "hr", "kg/sqmhr", "%0.1f", 3600, 0},
    {"lb/ft\xB2" "s", "lb/sqfts", "%0.4f", 0.20481614362252168, 0},
    {"lb/ft\xB2" "min", "lb/sqftmin", "%0.2f", 12.288968617351301, 0},
    {"lb/ft\xB2" "hr", "lb/sqfthr", "%0.0f", 737.3381170410781, 0},
};

// metabolic rate: utMetRate
constexpr TUnitDef MetabolicRateUnits[] = {
    {"W/P", "W/P", "%0.1f", 1, 0},
    {"Btu/hr/P", "Btu/hr/P", "%0.0f", 3.412141156488376, 0},
};

// people density: utPeopleDensity
constexpr TUnitDef PeopleDensityUnits[] = {
    {"m\xB2" "/P", "sqm/P", "%0.1f", 1, 0},
    {"ft\xB2" "/P", "sqft/P", "%0.2f", 10.763910416709722, 0},
};

// power: utPower
constexpr TUnitDef PowerUnits[] = {
    {"kW", "kW", "%0.3f", 1, 0},
    {"W", "W", "%0.0f", 1000, 0},
    {"HP", "HP", "%0.2f", 1.341021858656296, 0},
};

// barometric pressure: utPressureBar
constexpr TUnitDef BarometricPressureUnits[] = {
    {"kPa", "kPa", "%0.3f", 1, 0},
    {"Psi", "Psi", "%0.4f", 0.1450376807894691, 0},
    {"Bar", "Bar", "%0.5f", 0.01, 0},
    {"Atm", "Atm", "%0.5f", 0.00986923, 0},
    {"InchHg", "InchHg", "%0.4f", 0.295, 0},
    {"mHead", "mHead", "%0.4f", 0.10197162129779283, 0},
};

// pressure gradient: utPressureRateGas, utPressureRateLiquid
constexpr TUnitDef PressureGradientUnits[] = {
    {"Pa/m", "Pa/m", "%0.2f", 1, 0},
    {"kPa/m", "kPa/m", "%0.5f", 0.001, 0},
    {"iwg/100'", "iwg/100'", "%0.4f", 0.12236594555735139, 0},
    {"Psi/ft", "Psi/ft", "%0.6f", 4.4207485104630184e-05, 0},
};

// proportion: utProportion
constexpr TUnitDef ProportionUnits[] = {
    {"fraction", "fraction", "%0.3f", 1, 0},
    {"%", "percent", "%0.1f", 100, 0},
    {"ratio", "ratio", "%0.3f", 1, 0},
};

// specific heat: utSpecificHeat
constexpr TUnitDef SpecificHeatUnits[] = {
    {"kJ/kg\xB7" "K", "kJperkgK", "%0.4g", 1, 0},
    {"Btu/lb\xB0" "F", "BtuperlbdegF", "%0.4g", 0.23883448770002388, 0},
};

// specific volume: utSpecificVol
constexpr TUnitDef SpecificVolumeUnits[] = {
    {"m\xB3" "/kg", "m3perkg", "%0.3f", 1, 0},
    {"ft\xB3" "/lb", "ft3perlb", "%0.3f", 16.018463373960138, 0},
};

// temperature: utTemperature, utTemperatureChange
constexpr TUnitDef TemperatureUnits[] = {
    {"\xB0" "C", "degC", "%0.1f", 1, 0},
    {"\xB0" "F", "degF", "%0.1f", 1.8, 32},
    {"K", "degK", "%0.2f", 1, 273.15},
};

// thermal capacity: utThermalCapacity
constexpr TUnitDef ThermalCapacityUnits[] = {
    {"W-hr/m\xB2" "\xB0" "C", "W-hr/sqmdegC", "%0.1f", 1, 0},
    {"Btu/ft\xB2" "\xB0" "F", "Btu/sqftdegF", "%0.1f", 0.17611015908160327, 0},
};

// thermal resistance: utThermalResist
constexpr TUnitDef ThermalResistanceUnits[] = {
    {"m\xB2" "\xB0" "C/W", "sqmdegCperW", "%0.4f", 1, 0},
    {"ft\xB2" "\xB7" "hr\xB7" "\xB0" "F/Btu", "sqfthrdegFperBtu", "%0.3f", 5.678264134306047, 0},
};

// time: utTime
constexpr TUnitDef TimeUnits[] = {
    {"sec", "sec", "%0.0f", 1, 0},
    {"min", "min", "%0.2f", 0.016666666666666666, 0},
    {"hr", "hr", "%0.4f", 0.0002777777777777778, 0},
};

// velocity: utVelocity
constexpr TUnitDef VelocityUnits[] = {
    {"m/s", "mpers", "%0.2f", 1, 0},
    {"fpm", "ftpm", "%0.1f", 196.8503937007874, 0},
};

// viscosity: utViscosity
constexpr TUnitDef ViscosityUnits[] = {
    {"kg/m\xB7" "s", "kg/ms", "%0.6g", 1, 0},
    {"N\xB7" "s/m\xB2", "Ns/sqm", "%0.6g", 1, 0},
    {"\xB5" "Pa\xB7" "s", "uPas", "%0.6g", 1000000, 0},
    {"cP", "cP", "%0.6g", 1000, 0},
    {"lbm/ft\xB7" "s", "lbm/fts", "%0.6g", 0.671955, 0},
    {"lbf\xB7" "s/ft\xB2", "lbfs/sqft", "%0.6g", 0.020885, 0},
    {"lbf\xB7" "hr/ft\xB2", "lbfhr/sqft", "%0.6g", 5.8014e-06, 0},
};

// volume: utVolume
constexpr TUnitDef VolumeUnits[] = {
    {"m\xB3", "m3", "%0.4f", 1, 0},
    {"litre", "l", "%0.2f", 1000, 0},
    {"cc", "cc", "%0.0f", 1000000, 0},
    {"ft\xB3", "ft3", "%0.4f", 35.32, 0},
    {"inch\xB3", "inch3", "%0.1f", 61023, 0},
};

// fluid volume: utVolumeFluid
constexpr TUnitDef FluidVolumeUnits[] = {
    {"kl", "kilolitre", "%0.3f", 1, 0},
    {"litre", "litre", "%0.5g", 1000, 0},
    {"IP Gal", "imperialgallon", "%0.5g", 220, 0},
    {"US Gal", "usgallon", "%0.5g", 264.1720523581484, 0},
};

// water flow: utWaterFlow
constexpr TUnitDef WaterFlowUnits[] = {
    {"l/s", "lps", "%0.3f", 1, 0},
    {"l/min", "lpm", "%0.2f", 60, 0},
    {"dm\xB3" "/hr", "dm3phr", "%0.2f", 3600, 0},
    {"m\xB3" "/hr", "cmh", "%0.2f", 3.6, 0},
    {"m\xB3" "/s", "cms", "%0.4f", 0.001, 0},
    {"usgpm", "usgpm", "%0.1f", 15.850323141488905, 0},
};
// The row position is the enumeration value, so the rows must stand in the order of TUnitsType:
// utTemperature is 43 and its row is the 44th. Swapping two rows still compiles and gives both
// types the wrong units. A new type needs its enumerator, its row at the same place and a higher
// UnitsTypeCount. One row too many does not compile, but one too few does: the last element is
// then left with empty names and an empty span, and behaves like utNone. The name column repeats
// the enumerator's spelling by hand and must be kept equal to it.
constexpr std::array<TUnitsTypeInfo, UnitsTypeCount> UnitsTypes{{
    {"utNone", "None", {}},
    {"utAirFlowPrim", "Air Flow - Primary", AirFlowUnits},
    {"utAirFlowSec", "Air Flow - Secondary", AirFlowUnits},
    {"utAirFlowSmall", "Air Flow - Small", SmallAirFlowUnits},
    {"utAirFlowRate", "Air Flow Rate", AirFlowPerAreaUnits},
    {"utAirPressDrop", "Air Pressure Drop", PressureUnits},
    {"utAltitude", "Altitude", AltitudeUnits},
    {"utAngularSpeed", "Angular Speed", AngularSpeedUnits},
    {"utArea", "Area", AreaUnits},
    {"utCondensateRate", "Condensate Rate", CondensateRateUnits},
    {"utConductance", "Conductance", ConductanceUnits},
    {"utConductivity", "Conductivity", ConductivityUnits},
    {"utDensity", "Density", DensityUnits},
    {"utDiameter", "Diameter", DiameterUnits},
    {"utDutyPrim", "Duty - Primary", DutyUnits},
    {"utDutySec", "Duty - Secondary", DutyUnits},
    {"utDutyRate", "Duty Rate", DutyPerAreaUnits},
    {"utEnergy", "Energy", EnergyUnits},
    {"utEnthalpy", "Enthalpy", EnthalpyUnits},
    {"utFinDensity", "Fin Density", FinDensityUnits},
    {"utHeatOfRespir", "Heat of Respiration", HeatOfRespirationUnits},
    {"utHeatTransCoeff", "Heat Transfer Coefficient", HeatTransferCoefficientUnits},
    {"utHumidity", "Humidity", HumidityUnits},
    {"utLengthBig", "Length - Big", LongLengthUnits},
    {"utLengthMeasure", "Length - Measurement", LengthUnits},
    {"utLengthPrim", "Length - Primary", LengthUnits},
    {"utLengthSec", "Length - Secondary", LengthUnits},
    {"utLengthSmall", "Length - Small", ShortLengthUnits},
    {"utMass", "Mass", MassUnits},
    {"utMassFlow", "MassFlow", MassFlowUnits},
    {"utMassFlowGas", "MassFlow - Refrig./Steam", MassFlowUnits},
    {"utMassFlux", "MassFlux", MassFluxUnits},
    {"utMetRate", "Metabolic Rate", MetabolicRateUnits},
    {"utPeopleDensity", "People Density", PeopleDensityUnits},
    {"utPower", "Power", PowerUnits},
    {"utPressure", "Pressure - Absolute or Gauge", PressureUnits},
    {"utPressureBar", "Pressure - Barometric", BarometricPressureUnits},
    {"utPressureSteam", "Pressure - Steam", PressureUnits},
    {"utPressureRateGas", "Pressure Rate - Gas", PressureGradientUnits},
    {"utPressureRateLiquid", "Pressure Rate - Liquid", PressureGradientUnits},
    {"utProportion", "Proportion", ProportionUnits},
    {"utSpecificHeat", "Specific Heat", SpecificHeatUnits},
    {"utSpecificVol", "Specific Volume", SpecificVolumeUnits},
    {"utTemperature", "Temperature", TemperatureUnits},
    {"utTemperatureChange", "Temperature Change", TemperatureUnits},
    {"utThermalCapacity", "Thermal Capacity", ThermalCapacityUnits},
    {"utThermalResist", "Thermal Resistance", ThermalResistanceUnits},
    {"utTime", "Time", TimeUnits},
    {"utVelocity", "Velocity", VelocityUnits},
    {"utViscosity", "Viscosity", ViscosityUnits},
    {"utVolume", "Volume", VolumeUnits},
    {"utVolumeFluid", "Fluid Volume", FluidVolumeUnits},
    {"utWaterFlow", "Water Flow", WaterFlowUnits},
    {"utWaterPressDrop", "Water Pressure Drop", PressureUnits},}};

} // namespace

// Every lookup of a unit goes through here: LimitUnitsIndex and UnitAt take the span from this
// row, and the listing walks all rows by ordinal. The reference and the spans and string views
// behind it point to constant static data, so callers may keep them as long as the program runs. A
// unit index has meaning only together with its type: index 1 is Pa for utPressure but Psi for
// utPressureBar, whose set is shorter. Inserting or reordering units therefore changes what an
// index already held elsewhere refers to, and does so for each type that shares the set.
const TUnitsTypeInfo& UnitsTypeInfo(TUnitsType type)
{
    // The enumeration is stored in an unsigned byte, so a variable of this type can hold 54 to 255
    // although no enumerator has those values, and a test for negative values is not needed.
    // Ordinal 53, utWaterPressDrop, is the last that passes; 54 or 200 gets the utNone row, whose
    // empty span makes the conversion functions take their no-unit path. The test sees only the
    // byte: an int of 299 cast to TUnitsType has already become 43 and is answered as
    // utTemperature, so a wider number must be range-checked before the cast.
    if (type >= UnitsTypes.size())
        return UnitsTypes[utNone];
    // The subscript itself is unchecked and relies on the test above. The row is handed out as it
    // stands, offsets included: utTemperatureChange shares the set of utTemperature, so its °F
    // unit also carries the offset 32, which must not be added to a difference. GetUnitsConversion
    // and the listing look at the type for that reason and use the offset for utTemperature alone.
    // A rise of 10 °C is thus 10 * 1.8 = 18 °F, while a temperature of 10 °C is 10 * 1.8 + 32 = 50
    // °F. Code that reads Offset directly has to make the same distinction.
    return UnitsTypes[type];
}

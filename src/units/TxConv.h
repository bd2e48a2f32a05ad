#pragma once
// Engineering units: each quantity's unit type, its short list of units, and the linear
// conversion between two units of one type. All of it is constant data; nothing here allocates
// tables, searches or keeps state.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The value names are part of the interface: stored forms give a unit type by its name.
enum TUnitsType : std::uint8_t {
    utNone,
    utAirFlowPrim,
    utAirFlowSec,
    utAirFlowSmall,
    utAirFlowRate,
    utAirPressDrop,
    utAltitude,
    utAngularSpeed,
    utArea,
    utCondensateRate,
    utConductance,
    utConductivity,
    utDensity,
    utDiameter,
    utDutyPrim,
    utDutySec,
    utDutyRate,
    utEnergy,
    utEnthalpy,
    utFinDensity,
    utHeatOfRespir,
    utHeatTransCoeff,
    utHumidity,
    utLengthBig,
    utLengthMeasure,
    utLengthPrim,
    utLengthSec,
    utLengthSmall,
    utMass,
    utMassFlow,
    utMassFlowGas,
    utMassFlux,
    utMetRate,
    utPeopleDensity,
    utPower,
    utPressure,
    utPressureBar,
    utPressureSteam,
    utPressureRateGas,
    utPressureRateLiquid,
    utProportion,
    utSpecificHeat,
    utSpecificVol,
    utTemperature,
    utTemperatureChange,
    utThermalCapacity,
    utThermalResist,
    utTime,
    utVelocity,
    utViscosity,
    utVolume,
    utVolumeFluid,
    utWaterFlow,
    utWaterPressDrop,};

constexpr int UnitsTypeCount = 54;

// One unit of a set. A value q in the set's reference unit (index 0) is q * Factor + Offset in
// this unit; only the temperature set has offsets.
struct TUnitDef {
    std::string_view Label;     // Windows-1252 bytes, as shown beside a number
    std::string_view PlainName; // ASCII spelling
    std::string_view Format;    // display format, "%0.<N>f" or "%0.<N>g"
    double Factor;
    double Offset;
};

struct TUnitsTypeInfo {
    std::string_view Name;    // the enumeration value's name, e.g. "utTemperature"
    std::string_view Caption; // Windows-1252
    std::span<const TUnitDef> Units; // empty for utNone; types that share a set share the span
};

// Table row of a type. A value outside the enumeration is treated as utNone, so a stray byte
// can never index past the table.
const TUnitsTypeInfo& UnitsTypeInfo(TUnitsType type);

// The unit labels are Windows-1252; the widgets show them through this.
std::string UnitsLabelToUtf8(std::string_view label);

// Label and display format of unit `index` of `type`: empty and "%0.1f" for utNone. An index
// outside the set is clamped first, as LimitUnitsIndex would.
void GetUnitsLabel(TUnitsType type, int index, std::string& label);
void GetUnitsFormat(TUnitsType type, int index, std::string& format);

// Label and format of the display unit, and the factor and offset that turn a value held in the
// base unit into one in the display unit. For utNone, factor and offset keep the caller's values.
// Only utTemperature has offsets, and its pair converts from any base unit, not only from the
// reference unit: K held and °F shown gives 1.8 and -459.67.
void GetUnitsConversion(TUnitsType type, int displayIndex, int baseIndex, std::string& label,
                        double& factor, double& offset, std::string& format);

// The index clamped to the type's units; utNone leaves it as it is.
int LimitUnitsIndex(TUnitsType type, int index);

// Held value -> shown value and back, in the widest floating type.
long double ToDisplayUnits(long double value, long double factor, long double offset);
long double FromDisplayUnits(long double value, long double factor, long double offset);

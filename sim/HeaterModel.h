// The simulated heater and its current driver: temperature, resistance and operating point.
#pragma once

#include <cstdint>

// Physical constants of the heater, the current driver and its step-up supply.
struct HeaterParameters {
    double ResistanceAmbientOhm = 100.0;
    double AlphaPerK = 3.93e-3;
    double AmbientC = 25.0;
    double TimeConstantS = 3.0;
    // 40 K/W: 100 mA through 100 Ohm (1 W) heats the element by about 47 K.
    double ThermalResistanceKPerW = 40.0;
    double SupplyMaxV = 27.0;
    double SupplyMinV = 5.0;
    // The driver needs this much voltage above the load; with the highest supply the
    // compliance voltage is 26 V.
    double DropoutV = 1.0;
    // Automatic supply control keeps the supply this far above the load voltage.
    double HeadroomV = 2.0;
};

// What the instrument's set points ask of the driver, in engineering units.
struct HeaterDrive {
    double ISetMa = 0;
    double IAcSetMa = 0;
    bool AutomaticSupply = true;
    double HVSetV = 0;
};

// The noise-free state of driver and heater at one moment.
struct HeaterOperatingPoint {
    double ResistanceOhm = 0;
    double CurrentMa = 0;
    double AcCurrentMa = 0;
    double LoadV = 0;
    double SupplyV = 0;
    double PowerMw = 0;
};

class HeaterModel {
public:
    HeaterParameters Parameters;
    double TemperatureC = Parameters.AmbientC;

    // R = R0 * (1 + alpha * (T - Tamb)).
    double resistanceOhm() const;
    // Currents, voltages and power for the drive at the present temperature; the current is
    // held below what the compliance voltage can push through the element.
    HeaterOperatingPoint operatingPoint(const HeaterDrive& drive) const;
    // Moves the temperature on by elapsedMs under the drive.
    void advance(uint32_t elapsedMs, const HeaterDrive& drive);
};

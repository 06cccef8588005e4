function [units, scale] = fieldTripUnits(matUnits)
% FieldTrip's unit words for the units of raw_data x CalXRnge, and what a
% value in the MAT-file's unit is in SI units times: FieldTrip's readers
% give tesla per metre, tesla and volt where the MAT-files give fT/cm, fT
% and uV. A channel without a unit is 'unknown', as FieldTrip says.
  units = matUnits(:);
  scale = ones(numel(units), 1);
  conversions = {'fT/cm', 'T/m', 1e13; 'fT', 'T', 1e15; 'uV', 'V', 1e6; '', 'unknown', 1};
  for k = 1:size(conversions, 1)
    match = strcmp(units, conversions{k, 1});
    units(match) = conversions(k, 2);
    scale(match) = conversions{k, 3};
  end
end

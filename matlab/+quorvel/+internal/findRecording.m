function chain = findRecording(name)
% Every conversion of the recording NAME belongs to, in order: the numbered
% parts of each FIFF file, one conversion run each, and the files of a split
% set found through SourceFile and NextFile, one measurement together.
  chain = {openNamed(name)};
  known = {chain{1}.parts.path};
  while true
    earlier = findEarlier(chain{1}, known);
    if isempty(earlier)
      break
    end
    if any(ismember({earlier.parts.path}, known))
      quorvel.internal.refuse('%s: the files of the split set name each other in a loop', earlier.folder);
    end
    chain = [{earlier} chain]; %#ok<AGROW>
    known = [known {earlier.parts.path}]; %#ok<AGROW>
  end
  while ~isempty(chain{end}.nextFile)
    last = chain{end};
    try
      following = openConversion(last.folder, stemOfFiff(last.nextFile), '');
    catch failure
      if ~strcmp(failure.identifier, 'quorvel:load')
        rethrow(failure);
      end
      quorvel.internal.refuse('%s: the recording continues in %s, whose conversion cannot be used: %s', ...
                              strjoin(last.names, ', '), last.nextFile, failure.message);
    end
    if any(ismember({following.parts.path}, known))
      quorvel.internal.refuse('%s: the files of the split set name each other in a loop', last.folder);
    end
    chain{end + 1} = following; %#ok<AGROW>
    known = [known {following.parts.path}]; %#ok<AGROW>
  end
  checkOneMeasurement(chain);
end

function conversion = openNamed(name)
% The conversion that the name a user gave belongs to: a MAT-file (a single
% one or any part), or the FIFF file it was converted from.
  path = absolutePath(name);
  [folder, base, extension] = fileparts(path);
  base = [base extension];
  if ~strcmp(extension, '.mat')
    conversion = openConversion(folder, stemOfFiff(base), '');
    return
  end
  if exist(path, 'file') ~= 2
    quorvel.internal.refuse('%s: no such file', path);
  end
  found = quorvel.internal.readVariables(quorvel.internal.walkElements(path), {'SourceFile'});
  if ~isfield(found, 'SourceFile') || isempty(found.SourceFile)
    quorvel.internal.refuse('%s: holds no SourceFile; convert its FIFF file again with this version of quorvel', ...
                            path);
  end
  stem = stemOfFiff(char(found.SourceFile));
  if strcmp(base, [stem '.mat'])
    conversion = openConversion(folder, stem, 'single');
    return
  end
  [partStem, number] = splitPartName(base);
  if ~isempty(number)
    conversion = openParts(folder, partStem, listNumberedParts(folder, partStem));
  else
    % A renamed file stands alone: no other file's name follows from its own.
    conversion = makeConversion(folder, base(1:end - 4), {path});
  end
end

function conversion = openConversion(folder, stem, wanted)
% The MAT-files of the FIFF file STEM in FOLDER: STEM.mat, or its numbered
% parts. WANTED ('single' or 'parts') settles which when the caller named
% one of the files.
  single = fullfile(folder, [stem '.mat']);
  numbered = listNumberedParts(folder, stem);
  hasSingle = exist(single, 'file') == 2;
  if isempty(wanted) && hasSingle && ~isempty(numbered.numbers)
    quorvel.internal.refuse(['%s: both %s.mat and the numbered parts %s lie there, outputs of different ' ...
                             'conversions; remove those of the earlier one'], ...
                            folder, stem, strjoin(numbered.names, ', '));
  end
  if strcmp(wanted, 'single') || (isempty(wanted) && hasSingle)
    conversion = makeConversion(folder, stem, {single});
  elseif ~isempty(numbered.numbers)
    conversion = openParts(folder, stem, numbered);
  else
    quorvel.internal.refuse('%s: holds no conversion of %s (%s.mat or %s, ...)', folder, stem, stem, ...
                            partName(stem, 1));
  end
end

function conversion = openParts(folder, stem, numbered)
  missing = setdiff(1:max(numbered.numbers), numbered.numbers);
  if ~isempty(missing)
    names = arrayfun(@(n) partName(stem, n), missing, 'UniformOutput', false);
    quorvel.internal.refuse('%s: numbered parts of %s are missing: %s (found %s)', folder, stem, ...
                            strjoin(names, ', '), strjoin(numbered.names, ', '));
  end
  conversion = makeConversion(folder, stem, cellfun(@(n) fullfile(folder, n), numbered.names, ...
                                                    'UniformOutput', false));
end

function numbered = listNumberedParts(folder, stem)
% The numbered parts of STEM in FOLDER, in the order of their numbers.
  listing = dir(fullfile(folder, '*.mat'));
  numbers = [];
  names = {};
  for entry = listing'
    [partStem, number] = splitPartName(entry.name);
    if ~isempty(number) && strcmp(partStem, stem)
      numbers(end + 1) = number; %#ok<AGROW>
      names{end + 1} = entry.name; %#ok<AGROW>
    end
  end
  [numbers, order] = sort(numbers);
  numbered = struct('numbers', numbers, 'names', {names(order)});
end

function conversion = makeConversion(folder, stem, paths)
  parts = cellfun(@quorvel.internal.openPart, paths, 'UniformOutput', false);
  parts = [parts{:}];
  conversion = struct('folder', folder, 'stem', stem, 'parts', parts, 'names', {{parts.name}}, ...
                      'sourceFile', parts(1).sourceFile, 'nextFile', parts(1).nextFile, ...
                      'measId', parts(1).measId);
  checkOneRun(conversion);
end

function checkOneRun(conversion)
  parts = conversion.parts;
  if numel(parts) < 2
    return
  end
  runs = {parts.run};
  unmarked = cellfun(@isempty, runs);
  if any(unmarked)
    quorvel.internal.refuse(['%s: %s carry no run identifier in their header text, so they cannot be ' ...
                             'joined as parts of one conversion'], conversion.folder, ...
                            strjoin({parts(unmarked).name}, ', '));
  end
  distinct = unique(runs, 'stable');
  if numel(distinct) > 1
    listed = cellfun(@(id) sprintf('%s (run %s)', strjoin({parts(strcmp(runs, id)).name}, ', '), id), ...
                     distinct, 'UniformOutput', false);
    quorvel.internal.refuse(['%s: the parts of %s come from different conversion runs: %s; remove the ' ...
                             'parts of the earlier run and convert again'], conversion.folder, ...
                            conversion.stem, strjoin(listed, '; '));
  end
  sources = unique({parts.sourceFile});
  if numel(sources) > 1
    quorvel.internal.refuse('%s: the parts of %s name different FIFF files: %s', conversion.folder, ...
                            conversion.stem, strjoin(sources, ', '));
  end
end

function earlier = findEarlier(conversion, known)
% The conversion whose NextFile names CONVERSION's FIFF file, if any: the
% earlier file of a split set.
  stem = stemOfFiff(conversion.sourceFile);
  listing = dir(fullfile(conversion.folder, '*.mat'));
  names = sort({listing(~[listing.isdir]).name});
  sources = {};
  naming = {};
  for k = 1:numel(names)
    path = fullfile(conversion.folder, names{k});
    if ismember(path, known)
      continue
    end
    try
      found = quorvel.internal.readVariables(quorvel.internal.walkElements(path), {'NextFile', 'SourceFile'});
    catch failure
      if strcmp(failure.identifier, 'quorvel:load')
        continue  % not a MAT-file of ours: it names nothing
      end
      rethrow(failure);
    end
    if isfield(found, 'NextFile') && ~isempty(found.NextFile) && strcmp(stemOfFiff(char(found.NextFile)), stem)
      source = '';
      if isfield(found, 'SourceFile')
        source = stemOfFiff(char(found.SourceFile));
      end
      at = find(strcmp(sources, source));
      if isempty(at)
        sources{end + 1} = source; %#ok<AGROW>
        naming{end + 1} = {}; %#ok<AGROW>
        at = numel(sources);
      end
      naming{at}{end + 1} = names{k}; %#ok<AGROW>
    end
  end
  earlier = [];
  if numel(sources) > 1
    listed = cellfun(@(n) strjoin(n, ', '), naming, 'UniformOutput', false);
    quorvel.internal.refuse('%s: conversions of different FIFF files say the recording continues in %s: %s', ...
                            conversion.folder, conversion.sourceFile, strjoin(listed, '; '));
  elseif numel(sources) == 1
    earlier = openConversion(conversion.folder, sources{1}, '');
  end
end

function checkOneMeasurement(chain)
  ids = cellfun(@(c) c.measId, chain, 'UniformOutput', false);
  distinct = unique(ids, 'stable');
  if numel(distinct) > 1
    listed = cellfun(@(id) sprintf('%s (MeasId__ %s)', strjoin(cellfun(@(c) c.names{1}, ...
                     chain(strcmp(ids, id)), 'UniformOutput', false), ', '), id), distinct, 'UniformOutput', false);
    quorvel.internal.refuse('the files of the split set belong to different measurements: %s', ...
                            strjoin(listed, '; '));
  end
  first = chain{1}.parts(1);
  for c = 1:numel(chain)
    for part = chain{c}.parts
      if ~isequal(part.labels, first.labels)
        quorvel.internal.refuse('%s holds other channels than %s', part.name, first.name);
      end
      if part.sfreq ~= first.sfreq
        quorvel.internal.refuse('%s is sampled at %g Hz, %s at %g Hz', part.name, part.sfreq, first.name, ...
                                first.sfreq);
      end
    end
  end
end

function stem = stemOfFiff(name)
% What a FIFF file's MAT-files are named after: its name without the
% folder, without .gz and without the extension.
  [~, base, extension] = fileparts(name);
  if strcmp(extension, '.gz')
    [~, base] = fileparts(base);
  end
  stem = base;
end

function name = partName(stem, number)
% run1_01.mat ... run1_99.mat, run1_100.mat: two digits at least.
  name = sprintf('%s_%02d.mat', stem, number);
end

function [stem, number] = splitPartName(name)
  stem = '';
  number = [];
  found = regexp(name, '^(.+)_(\d{2,})\.mat$', 'tokens', 'once');
  if ~isempty(found) && strcmp(partName(found{1}, str2double(found{2})), name)
    stem = found{1};
    number = str2double(found{2});
  end
end

function path = absolutePath(name)
  path = char(name);
  if ~(startsWith(path, '/') || ~isempty(regexp(path, '^[A-Za-z]:[\\/]', 'once')) || startsWith(path, '\\'))
    path = fullfile(pwd, path);
  end
end

function chain = findRecording(name)
% Every conversion of the recording NAME belongs to, in order, as their
% Manifests say: the parts of each FIFF file's conversion (its files, all of
% one run), and the files of a split set, followed through next and
% previous, one measurement together.
  chain = {openNamed(name)};
  known = {chain{1}.parts.path};
  while true
    [earlier, known] = findEarlier(chain{1}, known);
    if isempty(earlier)
      break
    end
    chain = [{earlier} chain]; %#ok<AGROW>
  end
  while ~isempty(chain{end}.next)
    [chain{end + 1}, known] = follow(chain{end}, chain{end}.next, 'continues', known); %#ok<AGROW>
  end
  checkOneMeasurement(chain);
end

function conversion = openNamed(name)
% The conversion that the name a user gave belongs to: one of its MAT-files,
% or the FIFF file it was converted from.
  path = absolutePath(name);
  [folder, base, extension] = fileparts(path);
  base = [base extension];
  if exist(path, 'file') == 2 && ~isempty(quorvel.internal.byteOrder(path))
    part = quorvel.internal.openPart(path);
    conversion = openConversion(folder, part.manifest, part);
  elseif ~isempty(regexp(base, quorvel.internal.rules('names', 'matFile'), 'once'))
    if exist(path, 'file') ~= 2
      quorvel.internal.refuse('noSuchFile', 'path', path);
    end
    quorvel.internal.refuse('notMatFile', 'path', path);
  else
    conversion = openSource(folder, base);
  end
end

function conversion = openConversion(folder, manifest, given)
% The MAT-files one FIFF file was converted into in one run, in order; GIVEN
% (a part already open, or []) stands in its place in the list.
  paths = cellfun(@(n) fullfile(folder, n), manifest.files, 'UniformOutput', false);
  if ~isempty(given)
    paths{manifest.part} = given.path;
  end
  present = cellfun(@(p) exist(p, 'file') == 2, paths);
  if ~all(present)
    quorvel.internal.refuse('partsMissing', 'folder', folder, 'base', manifest.base, ...
                            'missing', baseNames(paths(~present)), 'found', baseNames(paths(present)));
  end
  parts = cell(size(paths));
  for k = 1:numel(paths)
    if ~isempty(given) && strcmp(given.path, paths{k})
      parts{k} = given;
    else
      parts{k} = quorvel.internal.openPart(paths{k});
    end
  end
  parts = [parts{:}];
  conversion = struct('folder', folder, 'base', manifest.base, 'run', manifest.run, ...
                      'source', manifest.source, 'next', manifest.next, 'previous', manifest.previous, ...
                      'parts', parts, 'names', {{parts.name}}, 'measId', parts(1).measId);
  checkOneRun(conversion, manifest);
end

function names = baseNames(paths)
  names = cell(size(paths));
  for k = 1:numel(paths)
    [~, name, extension] = fileparts(paths{k});
    names{k} = [name extension];
  end
end

function checkOneRun(conversion, manifest)
  parts = conversion.parts;
  manifests = [parts.manifest];
  runs = {manifests.run};
  distinct = unique(runs, 'stable');
  if numel(distinct) > 1
    listed = cellfun(@(run) quorvel.internal.piece('runGroup', 'names', {parts(strcmp(runs, run)).name}, ...
                     'run', run), distinct, 'UniformOutput', false);
    quorvel.internal.refuse('differentRuns', 'folder', conversion.folder, 'base', conversion.base, ...
                            'groups', groups(listed));
  end
  for k = 1:numel(parts)
    theirs = parts(k).manifest;
    if theirs.part ~= k || theirs.parts ~= manifest.parts || ~isequal(theirs.files, manifest.files) || ...
        ~strcmp(theirs.source, manifest.source) || ~strcmp(theirs.base, manifest.base)
      quorvel.internal.refuse('partsDisagree', 'folder', conversion.folder, 'names', conversion.names, ...
                              'base', conversion.base);
    end
  end
end

function text = groups(texts)
  text = strjoin(texts(:)', quorvel.internal.rules('separators', 'groups'));
end

function manifest = chooseConversion(folder, found, source)
% The one conversion among FOUND (names and their Manifests) of one FIFF
% file: outputs of two runs lie there, or none.
  manifest = [];
  if isempty(found.names)
    return
  end
  [names, order] = sort(found.names);
  manifests = found.manifests(order);
  runs = cellfun(@(m) m.run, manifests, 'UniformOutput', false);
  distinct = unique(runs, 'stable');
  if numel(distinct) > 1
    listed = cellfun(@(run) quorvel.internal.piece('runGroup', 'names', names(strcmp(runs, run)), 'run', run), ...
                     distinct, 'UniformOutput', false);
    quorvel.internal.refuse('twoConversions', 'folder', folder, 'source', source, 'groups', groups(listed));
  end
  manifest = manifests{1};
end

function found = manifestsIn(folder, names, keep)
% The names and Manifests of those of NAMES in FOLDER whose Manifest KEEP
% takes; files that are not converted recordings, or cannot be read, are
% passed over.
  found = struct('names', {{}}, 'manifests', {{}});
  for k = 1:numel(names)
    path = fullfile(folder, names{k});
    if exist(path, 'file') ~= 2
      continue
    end
    try
      manifest = quorvel.internal.readManifest(path);
    catch failure
      if strcmp(failure.identifier, 'quorvel:load')
        continue  % not a converted recording: it names nothing
      end
      rethrow(failure);
    end
    if keep(manifest)
      found.names{end + 1} = names{k};
      found.manifests{end + 1} = manifest;
    end
  end
end

function names = matFilesIn(folder)
  listing = dir(folder);
  names = sort({listing(~[listing.isdir]).name});
  names = names(~cellfun(@isempty, regexp(names, quorvel.internal.rules('names', 'matFile'), 'once')));
end

function conversion = openSource(folder, fiffName)
% The conversion of the FIFF file FIFFNAME: its outputs are named from a
% beginning of its name, so only such MAT-files are opened, and only their
% Manifests read.
  table = quorvel.internal.rules('names');
  source = fiffName;
  if numel(source) > numel(table.compressed) && strcmp(source(end - numel(table.compressed) + 1:end), table.compressed)
    source = source(1:end - numel(table.compressed));
  end
  names = matFilesIn(folder);
  candidate = false(size(names));
  for k = 1:numel(names)
    bases = [regexp(names{k}, table.matFile, 'tokens', 'once'), regexp(names{k}, table.numberedFile, 'tokens', 'once')];
    candidate(k) = any(cellfun(@(b) strncmp(fiffName, b, numel(b)), bases));
  end
  found = manifestsIn(folder, names(candidate), @(m) any(strcmp(m.source, {fiffName, source})));
  manifest = chooseConversion(folder, found, source);
  if isempty(manifest)
    quorvel.internal.refuse('noConversion', 'folder', folder, 'source', fiffName);
  end
  conversion = openConversion(folder, manifest, []);
end

function conversion = openBase(folder, base)
% The conversion whose outputs are named from BASE, as a Manifest names the
% next or previous file's.
  templates = quorvel.internal.rules('names', 'firstOutputs');
  outputs = cellfun(@(t) quorvel.internal.words(t, 'base', base), templates(:)', 'UniformOutput', false);
  found = manifestsIn(folder, outputs, @(m) strcmp(m.base, base));
  manifest = chooseConversion(folder, found, base);
  if isempty(manifest)
    quorvel.internal.refuse('noOutputs', 'folder', folder, 'base', base, 'outputs', outputs);
  end
  conversion = openConversion(folder, manifest, []);
end

function [conversion, known] = follow(last, base, key, known)
% The conversion named BASE beside LAST, refused in KEY's words when it
% cannot be used, or when it is one of KNOWN already.
  try
    conversion = openBase(last.folder, base);
  catch failure
    if ~strcmp(failure.identifier, 'quorvel:load')
      rethrow(failure);
    end
    quorvel.internal.refuse(key, 'names', last.names, 'base', base, 'reason', failure.message);
  end
  if any(ismember({conversion.parts.path}, known))
    quorvel.internal.refuse('loop', 'folder', last.folder);
  end
  known = [known {conversion.parts.path}];
end

function [earlier, known] = findEarlier(conversion, known)
% The conversion before CONVERSION in its split set: the one its Manifest
% names, else the one whose Manifest says it goes on in it.
  earlier = [];
  if ~isempty(conversion.previous)
    [earlier, known] = follow(conversion, conversion.previous, 'begins', known);
    return
  end
  names = matFilesIn(conversion.folder);
  names = names(~ismember(cellfun(@(n) fullfile(conversion.folder, n), names, 'UniformOutput', false), known));
  found = manifestsIn(conversion.folder, names, @(m) strcmp(m.next, conversion.base));
  sources = cellfun(@(m) m.source, found.manifests, 'UniformOutput', false);
  distinct = unique(sources, 'stable');
  if numel(distinct) > 1
    listed = cellfun(@(s) quorvel.internal.words('{names}', 'names', found.names(strcmp(sources, s))), ...
                     distinct, 'UniformOutput', false);
    quorvel.internal.refuse('manyEarlier', 'folder', conversion.folder, 'source', conversion.source, ...
                            'groups', groups(listed));
  end
  source = '';
  if ~isempty(distinct)
    source = distinct{1};
  end
  manifest = chooseConversion(conversion.folder, found, source);
  if isempty(manifest)
    return
  end
  earlier = openConversion(conversion.folder, manifest, []);
  if any(ismember({earlier.parts.path}, known))
    quorvel.internal.refuse('loop', 'folder', conversion.folder);
  end
  known = [known {earlier.parts.path}];
end

function checkOneMeasurement(chain)
  ids = cellfun(@(c) c.measId, chain, 'UniformOutput', false);
  distinct = unique(ids, 'stable');
  if numel(distinct) > 1
    listed = cellfun(@(id) quorvel.internal.piece('measurementGroup', 'names', cellfun(@(c) c.names{1}, ...
                     chain(strcmp(ids, id)), 'UniformOutput', false), 'id', id), distinct, 'UniformOutput', false);
    quorvel.internal.refuse('differentMeasurements', 'groups', groups(listed));
  end
  first = chain{1}.parts(1);
  for c = 1:numel(chain)
    for part = chain{c}.parts
      if ~isequal(part.labels, first.labels)
        quorvel.internal.refuse('otherChannels', 'part', part.name, 'first', first.name);
      end
      if ~isequal(part.sfreq, first.sfreq)
        quorvel.internal.refuse('otherRate', 'part', part.name, 'rate', part.sfreq, 'first', first.name, ...
                                'firstRate', first.sfreq);
      end
    end
  end
end

function path = absolutePath(name)
  path = char(name);
  if ~(startsWith(path, '/') || ~isempty(regexp(path, '^[A-Za-z]:[\\/]', 'once')) || startsWith(path, '\\'))
    path = fullfile(pwd, path);
  end
end
